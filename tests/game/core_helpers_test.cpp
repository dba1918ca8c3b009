// Small core pieces: group names of Const, localized 3D labels, and asset loads through the
// resource manager.
#include <gtest/gtest.h>

#include <string>

#include "app/components.h"
#include "engine/render/renderer.h"
#include "game/core/const.h"
#include "game/core/core_components.h"
#include "game/core/json_localization_helper.h"
#include "game/core/localization_text_mesh.h"
#include "game/core/resource_extension.h"
#include "test_support.h"

using namespace game;

// Names are compared as exact strings, so renaming an enumerator or changing its case fails here.
TEST(ConstGroups, EnumeratorNamesAreTheFrameworkGroupNames) {
    using Const::EntityGroup, Const::SoundGroup, Const::UIGroup;
    // The rows hold string views, so whatever Name returns has to refer to storage that outlives
    // this initializer. The cast of 5 is one past UnRecycle and has to give an empty name.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {Const::Name(EntityGroup::Default), "Default"},
        {Const::Name(EntityGroup::Effect), "Effect"},
        {Const::Name(EntityGroup::Cars), "Cars"},
        {Const::Name(EntityGroup::Level), "Level"},
        {Const::Name(EntityGroup::UnRecycle), "UnRecycle"},
        {Const::Name(static_cast<EntityGroup>(5)), ""},
        {Const::Name(SoundGroup::Sound), "Sound"},
        {Const::Name(SoundGroup::Music), "Music"},
        {Const::Name(SoundGroup::Vibrate), "Vibrate"},
        {Const::Name(UIGroup::UIForm), "UIForm"},
        {Const::Name(UIGroup::Dialog), "Dialog"},
        {Const::Name(UIGroup::Tips), "Tips"},
    };
    for (auto& [got, want] : cases) EXPECT_EQ(got, want);
    // Keeps the 5 above out of range: an enumerator added after UnRecycle would by default take 5,
    // and that row would need a new number.
    EXPECT_EQ(static_cast<int>(EntityGroup::UnRecycle), 4);
    // Only the lengths are pinned here, not the contents; DES takes a key of exactly 8 bytes.
    EXPECT_EQ(Const::DES_KEY().size(), 8u);
    EXPECT_EQ(Const::RES_KEY().size(), 13u);
}

TEST(LocalizationTextMesh, LocalizesItsLabelOnceOnItsFirstFrame) {
    struct Case {
        const char* key;
        const char* shown;
    };
    // The second key is not in the dictionary, so the label has to show the key itself, neither
    // blank nor the template's "x".
    const Case cases[] = {{"FINISH", "终点"}, {"NO SUCH KEY", "NO SUCH KEY"}};
    for (const Case& c : cases) {
        // A fresh world for each case, because the loop body ends by emptying the dictionary.
        game_test::GameWorld w;
        app::register_all_components(w.world.registry());
        ASSERT_TRUE(
            JsonLocalizationHelper::ParseData(*w.localization, R"({"FINISH": "终点"})", {}));
        std::string error;
        // The key is spliced into the JSON unescaped, so a case key may not contain a quote or a
        // backslash.
        engine::Node* n = engine::instantiate_template(
            w.world,
            std::string(R"({"name": "Lot", "components": [{"type": "TextMesh", "text": "x"},
                {"type": "LocalizationTextMesh", "mKey": ")") +
                c.key + "\"}]}",
            "lot.json", nullptr, &error);
        ASSERT_NE(n, nullptr) << error;
        w.Frame();
        auto* label = n->get_component<engine::TextMesh>();
        EXPECT_EQ(label->text, c.shown) << c.key;
        // Later dictionary changes are not followed.
        w.localization->remove_all_raw_strings();
        // With the dictionary empty, a second lookup of FINISH could no longer find its
        // translation, so the unchanged text shows that the label was not localized again.
        w.Frame();
        EXPECT_EQ(label->text, c.shown) << c.key;
    }
}

TEST(ResourceExtension, LoadAssetReportsThroughItsCallbacksLater) {
    game_test::GameWorld w;
    auto& resources = w.root->add_component<fw::ResourceComponent>();
    resources.set_mode(fw::ResourceMode::Editor);
    resources.set_root(PP_SOURCE_DIR "/assets");
    // Both callbacks append to this one list, so the order between successes and failures is
    // checked too. They hold it by reference, and it has to live until the frame has run.
    std::vector<std::string> seen;
    fw::LoadAssetCallbacks callbacks;
    // An entry ends in 1 when the text is not empty, and gains ":data" only if user data arrives.
    // None is passed below, so the expected entry has no suffix.
    callbacks.success = [&](const fw::LoadedAsset& a, float, const fw::UserData& u) {
        seen.push_back("ok:" + a.name + ":" + std::to_string(a.text().size() > 0) +
                       (u.has_value() ? ":data" : ""));
    };
    callbacks.failure = [&](const std::string& name, fw::LoadResourceStatus status,
                            const std::string&, const fw::UserData&) {
        seen.push_back("fail:" + name + ":" + fw::load_resource_status_name(status));
    };
    ResourceExtension::LoadAsset(resources, "Assets/MainGame/Config/GameConfig.txt", callbacks);
    ResourceExtension::LoadAsset(resources, "Assets/MainGame/Config/Nothing.txt", callbacks);
    ResourceExtension::LoadAsset(resources, "Assets/../../etc/passwd", callbacks);
    // Nothing may be reported from inside LoadAsset, not even a failure; results come during the
    // next frame, in the order of the requests.
    EXPECT_TRUE(seen.empty());
    w.Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "ok:Assets/MainGame/Config/GameConfig.txt:1",
                        std::string("fail:Assets/MainGame/Config/Nothing.txt:") +
                            fw::load_resource_status_name(fw::LoadResourceStatus::NotExist),
                        std::string("fail:Assets/../../etc/passwd:") +
                            fw::load_resource_status_name(fw::LoadResourceStatus::NotExist),
                    }));
}
