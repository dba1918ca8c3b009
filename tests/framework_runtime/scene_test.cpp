// Scene manager: loads that complete on a later update with their events, failures, unload.
#include <gtest/gtest.h>

#include "engine/core/scenes.h"
#include "framework/runtime/scene_component.h"
#include "framework/runtime/scene_events.h"
#include "framework_runtime/framework_fixture.h"

using namespace fw;

namespace {

// The fixture writes the same path without the leading "Assets/", so that prefix has to resolve to
// the temporary folder for the load to find the file.
constexpr const char* kGame = "Assets/MainGame/Scene/Game.scene.json";

class SceneTest : public fwtest::FrameworkFixture {
  protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        scenes = &framework->add_component<SceneComponent>();
        files.write("MainGame/Scene/Game.scene.json",
                    R"({"nodes": [{"name": "Ground"}, {"name": "Camera"}]})");
        // This is valid JSON, so the load fails only on the component type. The node is named so
        // that a test can look for a half-built "X" afterwards.
        files.write("MainGame/Scene/Broken.scene.json",
                    R"({"nodes": [{"name": "X", "components": [{"type": "Nope"}]}]})");
        // The pointer form of any_cast gives null instead of throwing when the data is empty or
        // not an int. A load with 5 is journaled as "5", one without user data as "-".
        auto who = [](const UserData& ud) {
            const int* v = std::any_cast<int>(&ud);
            return v ? std::to_string(*v) : std::string("-");
        };
        record<LoadSceneSuccessEventArgs>("ok", [who](const LoadSceneSuccessEventArgs& a) {
            return a.scene_asset_name + ":" + who(a.user_data);
        });
        record<LoadSceneFailureEventArgs>("fail", [who](const LoadSceneFailureEventArgs& a) {
            return a.scene_asset_name + ":" + who(a.user_data);
        });
        record<LoadSceneUpdateEventArgs>("progress", [](const LoadSceneUpdateEventArgs& a) {
            return a.scene_asset_name + ":" + std::to_string(a.progress);
        });
    }
    SceneComponent* scenes = nullptr;
};

}  // namespace

TEST_F(SceneTest, ALoadCompletesOnALaterUpdateAndCanBeUnloaded) {
    ASSERT_TRUE(scenes->load_scene(kGame, 5));
    EXPECT_TRUE(scenes->scene_is_loading(kGame));
    EXPECT_EQ(world.find("Ground"), nullptr) << "nothing is built inside the call";
    frames(1);
    // The whole journal is compared, so the order counts too: one progress event at 1, written
    // "1.000000" by std::to_string, and then the success.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{
                                 "progress:" + std::string(kGame) + ":" + std::to_string(1.f),
                                 "ok:" + std::string(kGame) + ":5"}));
    EXPECT_NE(world.find("Ground"), nullptr);
    EXPECT_TRUE(scenes->scene_is_loaded(kGame));
    EXPECT_FALSE(scenes->scene_is_loading(kGame));
    EXPECT_EQ(scenes->get_loaded_scene_asset_names(), std::vector<std::string>{kGame});

    ASSERT_TRUE(scenes->unload_scene(kGame));
    EXPECT_EQ(world.find("Ground"), nullptr);
    EXPECT_FALSE(scenes->scene_is_loaded(kGame));
    // A second unload is refused because the scene is no longer loaded.
    EXPECT_FALSE(scenes->unload_scene(kGame));
    // The framework's own node belongs to no loaded scene and has to survive the unload.
    EXPECT_NE(world.find("Framework"), nullptr);
}

TEST_F(SceneTest, FailuresAreReportedByEventWithTheUserData) {
    // Three ways to fail: no such file, an unknown component type, and a name that climbs out of
    // the assets folder with "..".
    struct Case {
        std::string asset;
        int user_data;
    } cases[] = {{"Assets/MainGame/Scene/Missing.scene.json", 1},
                 {"Assets/MainGame/Scene/Broken.scene.json", 2},
                 {"Assets/../Scene/Game.scene.json", 3}};
    for (const Case& c : cases) scenes->load_scene(c.asset, c.user_data);
    frames(1);
    for (const Case& c : cases)
        EXPECT_EQ(journal.with_prefix("fail:" + c.asset).size(), 1u) << c.asset;
    EXPECT_TRUE(journal.with_prefix("ok:").empty());
    EXPECT_TRUE(scenes->get_loaded_scene_asset_names().empty());
    EXPECT_EQ(world.find("X"), nullptr) << "nothing of a broken scene stays";
}

TEST_F(SceneTest, ASecondLoadOfTheSameSceneFailsWithoutTouchingTheFirst) {
    ASSERT_TRUE(scenes->load_scene(kGame, 1));
    // A refused load returns false and also raises a failure event, so the requests with 2 and 3
    // account for the two "fail:" lines counted below.
    EXPECT_FALSE(scenes->load_scene(kGame, 2)) << "while loading";
    frames(1);
    EXPECT_FALSE(scenes->load_scene(kGame, 3)) << "while loaded";
    frames(1);
    EXPECT_EQ(journal.with_prefix("ok:"),
              std::vector<std::string>{"ok:" + std::string(kGame) + ":1"});
    EXPECT_EQ(journal.with_prefix("fail:").size(), 2u);
    EXPECT_EQ(scenes->get_loaded_scene_asset_names().size(), 1u);
}

TEST_F(SceneTest, UnloadAllLeavesScenesItDidNotLoad) {
    std::string error;
    // Launcher is loaded straight through the world, bypassing the component, so
    // unload_all_scenes() must not count it as its own.
    ASSERT_TRUE(
        world.scenes().load("Launcher", R"({"nodes": [{"name": "Boot"}]})", "launcher", &error));
    scenes->load_scene(kGame);
    frames(1);
    scenes->unload_all_scenes();
    EXPECT_EQ(world.find("Ground"), nullptr);
    EXPECT_NE(world.find("Boot"), nullptr);
    EXPECT_TRUE(world.scenes().is_loaded("Launcher"));
}

TEST_F(SceneTest, DestroyingTheManagerUnloadsItsScenesAndIgnoresLateLoads) {
    scenes->load_scene(kGame);
    frames(1);
    ASSERT_NE(world.find("Ground"), nullptr);
    // This second load is still pending when destroy() runs, while Game is already loaded, so both
    // states are covered.
    scenes->load_scene("Assets/MainGame/Scene/Other.scene.json");
    scenes->destroy();
    frames(1);  // the pending load completes into nothing
    EXPECT_EQ(world.find("Ground"), nullptr);
    EXPECT_TRUE(world.scenes().loaded().empty());
}
