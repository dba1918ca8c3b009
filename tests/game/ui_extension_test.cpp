// UIExtension: toasts and tips, closing by group and by view, asset names without a table,
// the top form, sprite and atlas loads with their warnings, and the coin-fly effect.
#include <gtest/gtest.h>

#include "ui_form_fixture.h"

using namespace game;
using Lines = std::vector<std::string>;

namespace {

// Drives the UIExtension helpers against a live UI component and checks what they leave behind:
// open or loading forms, callback counts, logged warnings, recorded sounds and coin entities.
// Loads are requested first and their results read only after Frames or Seconds has advanced the
// world, since forms, sprites, atlases and coins arrive in later frames. Two helpers serve the
// tests: one puts a real PNG where a load can find it, the other reads the parameter dictionary
// back out of an opened form.
class UIExtensionTest : public game_test::UIFormTest {
  protected:
    // The repository's own picture, copied into the temporary assets.
    void AddPicture(const std::string& relative) {
        // Binary mode keeps the PNG bytes unchanged on platforms that translate line ends in text
        // mode.
        std::ifstream in(PP_SOURCE_DIR "/assets/MainGame/Textures/steer_default.png",
                         std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // A missing source picture shows up here as an empty stream. The ASSERT leaves only this
        // helper, so the calling test still runs on and fails again at its load.
        ASSERT_FALSE(bytes.str().empty());
        files.write(relative, bytes.str());
    }
    // Goes from the view to its asset name, then to the form and its logic. Null stands alike for
    // a view that is not open, logic that is no UIFormBase and a form without parameters, so
    // callers assert before reading a key.
    fw::ParamDictPtr OpenedParms(UIViews view) {
        fw::UIForm* f = ui->get_ui_form(UIExtension::GetUIFormAssetName(*ui, view));
        auto* form = f ? dynamic_cast<UIFormBase*>(f->logic()) : nullptr;
        return form ? form->UIParms() : nullptr;
    }
};

TEST_F(UIExtensionTest, ToastAndTipsCarryTheirTextsAndAnEmptyToastOpensNothing) {
    UIExtension::ShowToast(*ui, "", 2.f);
    // No frame has run yet, so a load started by the empty toast would still be counted here.
    EXPECT_EQ(ui->loading_count(), 0u);

    UIExtension::ShowToast(*ui, "Saved", 1.5f);
    UIExtension::ShowTips(*ui, "Title", "Body");
    // Both forms are still loading when the calls return, and OpenedParms would give null for
    // them.
    Frames(3);
    auto toast = OpenedParms(UIViews::ToastTips);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->get<std::string>("content"), "Saved");
    EXPECT_EQ(toast->get<float>("duration"), 1.5f);
    auto tips = OpenedParms(UIViews::TipsDialog);
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->get<std::string>("title"), "Title");
    EXPECT_EQ(tips->get<std::string>("content"), "Body");
}

TEST_F(UIExtensionTest, CloseUIFormsByGroupAndByView) {
    // The group narrows the close. CommonDialog sits in "Dialog", so that name and the empty one
    // (no filter) close it, while another group or an unknown one leaves it open.
    struct Case {
        const char* group;  // for the by-view close of CommonDialog
        bool commonLeft;
    } cases[] = {{"", false}, {"Dialog", false}, {"UIForm", true}, {"NoSuchGroup", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // The settings and game forms survive each case, so they are cleared before the next case
        // opens its own three.
        ui->close_all_loaded_ui_forms();
        const int common = Show(UIViews::CommonDialog);
        const int settings = Show(UIViews::SettingDialog);
        const int hud = Show(UIViews::GameUIForm);
        UIExtension::CloseUIForms(*ui, UIViews::CommonDialog, c.group);
        EXPECT_EQ(ui->has_ui_form(common), c.commonLeft);
        EXPECT_TRUE(ui->has_ui_form(settings));
        EXPECT_TRUE(ui->has_ui_form(hud));
    }
    // The last case closed nothing, so there are forms in "Dialog" to remove here. The count of
    // one in "UIForm" shows that the other group is left alone.
    UIExtension::CloseUIForms(*ui, "Dialog");
    EXPECT_EQ(ui->get_ui_group("Dialog")->ui_form_count(), 0u) << "at once, without a fade";
    EXPECT_EQ(ui->get_ui_group("UIForm")->ui_form_count(), 1u);
}

TEST_F(UIExtensionTest, HideUIFormRunsTheCloseAnimationOfAnOpenFormOnly) {
    const int settings = Show(UIViews::SettingDialog);  // close animation 1
    UIExtension::HideUIForm(*ui, settings);
    EXPECT_TRUE(ui->has_ui_form(settings)) << "fading out";
    // The close fade takes less than 0.25 s, as the fade test of the form base checks, so 0.3 s is
    // past its end.
    Seconds(0.3);
    EXPECT_FALSE(ui->has_ui_form(settings));
    UIExtension::HideUIForm(*ui, settings);  // gone: nothing
    // No expectation follows an id that belongs to no form or a null form: the calls pass by
    // simply returning.
    UIExtension::HideUIForm(*ui, 12345);
    UIExtension::HideUIForm(*ui, static_cast<const UIFormBase*>(nullptr));
}

TEST_F(UIExtensionTest, AssetNamesAndQueriesWithoutATableOrRow) {
    {
        // This capture ends with its block, so the one below starts empty and its warning can only
        // come from the calls made without a table.
        game_test::LogCapture log;
        EXPECT_EQ(UIExtension::GetUIFormAssetName(*ui, static_cast<UIViews>(77)), "");
        EXPECT_TRUE(log.lines.empty()) << "a missing row is silent";
    }
    EXPECT_EQ(UIExtension::GetUIFormAssetName(*ui, UIViews::MenuUIForm),
              "Assets/MainGame/Templates/UI/Menu.json");
    // The name was found just above, so the empty one below is due to the missing table and not to
    // a missing row.
    tables->destroy_data_table<UITable>();
    game_test::LogCapture log;
    EXPECT_EQ(UIExtension::GetUIFormAssetName(*ui, UIViews::MenuUIForm), "");
    EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "GetUIFormAssetName is empty."));
    EXPECT_FALSE(UIExtension::HasUIForm(*ui, UIViews::MenuUIForm));
    EXPECT_FALSE(UIExtension::IsLoadingUIForm(*ui, UIViews::MenuUIForm));
}

TEST_F(UIExtensionTest, LoadSpriteTurnsAPictureIntoAWholeCentredSprite) {
    AddPicture("MainGame/Textures/Steer.png");
    files.write(
        "MainGame/Textures/Cut.json",
        R"({"texture": "Assets/MainGame/Textures/Steer.png", "rect": [1, 2, 3, 4], "pivot": [0, 1]})");
    // This file exists but is neither picture nor sprite description. Such a load calls back with
    // null, whereas a file that does not exist gives no callback at all.
    files.write("MainGame/Textures/Note.txt", "not a picture");
    struct Case {
        const char* name;
        bool sprite;
    } cases[] = {{"Assets/MainGame/Textures/Steer.png", true},
                 {"Assets/MainGame/Textures/Cut.json", true},
                 {"Assets/MainGame/Textures/Note.txt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        engine::SpritePtr got;
        UIExtension::LoadSprite(*ui, c.name, [&](engine::SpritePtr s) {
            ++calls;
            got = s;
        });
        EXPECT_EQ(calls, 0) << "never inside the call";
        Frames(2);
        // `got` starts out null, so a null result and a callback that never came would look the
        // same in it. The count of exactly one tells them apart.
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(got != nullptr, c.sprite);
    }
    engine::SpritePtr whole;
    UIExtension::LoadSprite(*ui, "Assets/MainGame/Textures/Steer.png",
                            [&](engine::SpritePtr s) { whole = s; });
    Frames(2);
    ASSERT_NE(whole, nullptr);
    // A bare picture brings no rect or pivot of its own, so the sprite has to span the texture.
    // The size is read from the texture, which lets the picture be replaced without touching the
    // test.
    EXPECT_EQ(whole->rect.width, static_cast<float>(whole->texture->width()));
    EXPECT_EQ(whole->rect.height, static_cast<float>(whole->texture->height()));
    EXPECT_EQ(whole->pivot, engine::Vec2(0.5f, 0.5f));
}

TEST_F(UIExtensionTest, MissingSpritesAndAtlasesWarnAndNeverCallBack) {
    game_test::LogCapture log;
    int calls = 0;
    UIExtension::LoadSprite(*ui, "Assets/MainGame/Textures/None.png",
                            [&](engine::SpritePtr) { ++calls; });
    UIExtension::LoadSpriteAtlas(*ui, "Assets/MainGame/Textures/None.json",
                                 [&](SpriteAtlasPtr) { ++calls; });
    UIExtension::LoadSprite(*ui, "../../etc/passwd", [&](engine::SpritePtr) { ++calls; });
    Frames(3);
    EXPECT_EQ(calls, 0);
    // Has compares the whole message, so these texts must equal the logged ones character for
    // character.
    EXPECT_TRUE(
        log.Has(engine::LogLevel::Warning,
                "UIExtension.SetSprite()失败, 资源不存在:Assets/MainGame/Textures/None.png"));
    EXPECT_TRUE(log.Has(engine::LogLevel::Warning,
                        "LoadSpriteAtlas失败, 资源不存在:Assets/MainGame/Textures/None.json"));
}

TEST_F(UIExtensionTest, LoadSpriteAtlasGivesTheAtlasOrNull) {
    AddPicture("MainGame/Textures/Icons.png");
    files.write("MainGame/Textures/Icons.json", R"({"texture": "Assets/MainGame/Textures/Icons.png",
        "sprites": {"car_1": [0, 0, 8, 8], "car_2": [8, 0, 8, 8]}})");
    // The rect has three numbers instead of four. One bad sprite makes the whole atlas null rather
    // than an atlas lacking that sprite.
    files.write("MainGame/Textures/BadRect.json",
                R"({"texture": "Assets/MainGame/Textures/Icons.png",
        "sprites": {"car_1": [0, 0, 8]}})");
    struct Case {
        const char* name;
        bool atlas;
    } cases[] = {{"Assets/MainGame/Textures/Icons.json", true},
                 {"Assets/MainGame/Textures/Icons.png", false},
                 {"Assets/MainGame/Textures/BadRect.json", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        SpriteAtlasPtr got;
        UIExtension::LoadSpriteAtlas(*ui, c.name, [&](SpriteAtlasPtr a) {
            ++calls;
            got = a;
        });
        Frames(2);
        ASSERT_EQ(calls, 1);
        ASSERT_EQ(got != nullptr, c.atlas);
        if (!got) continue;
        EXPECT_EQ(got->spriteCount(), 2u);
        ASSERT_NE(got->GetSprite("car_2"), nullptr);
        // car_1 starts at x 0 and car_2 at x 8, so 8 proves that the lookup went by name and did
        // not just take the first sprite.
        EXPECT_EQ(got->GetSprite("car_2")->rect.x, 8.f);
        EXPECT_EQ(got->GetSprite("car_2")->texture, got->texture());
        EXPECT_EQ(got->GetSprite("car_3"), nullptr);
    }
}

TEST_F(UIExtensionTest, RemoveAllChildrenDestroysEveryChildOnly) {
    engine::Node& parent = world.create_node("List");
    for (int i = 0; i < 3; ++i) world.create_node("Item", &parent);
    UIExtension::RemoveAllChildren(parent);
    // No frame runs in between: the children are already gone when the call returns.
    EXPECT_EQ(parent.child_count(), 0u);
    EXPECT_FALSE(parent.is_destroyed());
}

TEST_F(UIExtensionTest, RewardEffectWithoutCoinsPlaysTheSoundAndNeverCompletes) {
    int completions = 0;
    UIExtension::ShowRewardEffect(
        *ui, {0, 0, 0}, {2, 5, 0}, [&] { ++completions; }, 0);
    // The two steps bracket the sound: silent up to 0.4 s after the call, played by 0.7 s.
    Seconds(0.4);
    EXPECT_TRUE(sounds.empty());
    Seconds(0.3);
    EXPECT_EQ(sounds, Lines{"Assets/MainGame/Audio/add_money.wav"});
    // With no coin to arrive, completion never comes. Three more seconds are far longer than a
    // flight with coins takes.
    Seconds(3);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(entities->entity_count(), 0u);
}

TEST_F(UIExtensionTest, RewardCoinsScatterFlyToTheTargetHideAndCompleteOnce) {
    int completions = 0;
    const engine::Vec3 centre{1, 1, 4}, target{0, 6, 4};
    UIExtension::ShowRewardEffect(
        *ui, centre, target, [&] { ++completions; }, 5);
    Frames(3);
    EXPECT_EQ(entities->entity_count(), 5u);
    for (fw::Entity* coin : entities->get_all_loaded_entities()) {
        const engine::Vec3 p = coin->node()->position();
        // Coins scatter in the XY plane, at most 3 from the centre, and keep its z. The extra
        // 0.001 absorbs rounding.
        EXPECT_LE(glm::length(engine::Vec2(p.x - centre.x, p.y - centre.y)), 3.001f);
        EXPECT_FLOAT_EQ(p.z, centre.z);
    }
    // Centre to target is sqrt(1 + 25), about 5.1 m. With 3 m of scatter away from the target that
    // is 8.1 m or 0.81 s, so the slowest coin needs about 0.3 + 0.25 + 0.81 = 1.36 s.
    Seconds(1.5);  // at most 0.3 s out, 0.25 s wait, 0.1 s per metre to the target
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(entities->entity_count(), 0u);
    // The callback belongs to the whole effect, not to each of the five coins; the extra second
    // would reveal a late repeat.
    Seconds(1);
    EXPECT_EQ(completions, 1);
}

}  // namespace
