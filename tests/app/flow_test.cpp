// The game's flow through the real launch scene, headless: from the launch phase through
// the check, the preload behind the progress bar and the scene change to the menu; a tap
// into a level; the end of a level into the result phase; and the failures that must
// never leave the player on the launch view (a missing table, scene or level row) reaching
// the tips dialog with a retry that works.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../game/test_support.h"
#include "flow_fixture.h"
#include "framework/core/base_component.h"
#include "framework/runtime/scene_component.h"
#include "game/ads/ad_component.h"
#include "game/core/user_data_component.h"
#include "game/data/level_table.h"
#include "game/flow/change_scene_procedure.h"
#include "game/flow/check_resource_procedure.h"
#include "game/flow/game_over_procedure.h"
#include "game/flow/game_procedure.h"
#include "game/flow/lunch_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/flow/preload_procedure.h"
#include "game/level/level_entity.h"
#include "game/ui/game_ui_form.h"
#include "platform/json.h"

namespace {

using engine::LogLevel;
using flow_test::fs::path;
using game_test::LogCapture;

class FlowTest : public flow_test::FlowFixture {
  protected:
    bool ToMenu() {
        return RunUntil(
            [&] {
                auto* menu = Procedure<game::MenuProcedure>();
                return IsCurrent<game::MenuProcedure>() && menu->IsReady();
            },
            10);
    }
    // Plain analytics events sent so far (name, description), oldest first.
    std::vector<std::pair<std::string, std::string>> Sent() {
        std::vector<std::pair<std::string, std::string>> out;
        game::ADComponent* ad = game::GF::AD();
        if (!ad || !ad->analytics()) return out;
        for (const std::string& line : ad->analytics()->journal().PendingLines()) {
            const game::Json j = game::Json::parse(line);
            out.emplace_back(j["event"], j["params"].value("description", ""));
        }
        return out;
    }
    size_t Count(const std::string& event) {
        size_t n = 0;
        for (auto& [e, d] : Sent()) n += e == event;
        return n;
    }
};

// The index of the first line at or after `from` that is `message`, or npos.
size_t Find(const LogCapture& log, const std::string& message, size_t from = 0) {
    for (size_t i = from; i < log.lines.size(); ++i)
        if (log.lines[i].second == message) return i;
    return std::string::npos;
}

TEST_F(FlowTest, BootsFromTheLaunchSceneToTheMenuWithTheFlowsLogLinesInOrder) {
    LogCapture log;
    ASSERT_TRUE(Start());
    std::vector<int> progress;
    bool changedEarly = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            auto* preload = Procedure<game::PreloadProcedure>();
            if (IsCurrent<game::PreloadProcedure>() &&
                (progress.empty() || progress.back() != preload->loadedProgress))
                progress.push_back(preload->loadedProgress);
            if (IsCurrent<game::ChangeSceneProcedure>() && preload->loadedProgress != 6)
                changedEarly = true;
            return IsCurrent<game::MenuProcedure>() &&
                   Procedure<game::MenuProcedure>()->IsReady();
        },
        10));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 6) << "every item counted once";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FALSE(changedEarly) << "the scene change waits for the sixth";
    EXPECT_EQ(Procedure<game::PreloadProcedure>()->totalProgress, 6);

    size_t at = 0;
    for (const char* line : {"Lunch:初始化游戏设置.", "Initial Resource Completed!",
                             "Scene 'Assets/MainGame/Scene/Game.scene.json' loaded"}) {
        const size_t next = Find(log, line, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << line;
        at = next;
    }
    for (auto& [level, message] : log.lines) EXPECT_NE(level, LogLevel::Error) << message;

    // The preload's work: tables, configuration and dictionary read; the daily reset and
    // the login with the player id made on this first launch.
    fw::DataTableComponent* tables = game::GF::DataTable();
    EXPECT_EQ(tables->get_data_table<game::LevelTable>()->count(), 24u);
    EXPECT_TRUE(game::GF::Config()->has_config("DEFAULT_COINS"));
    EXPECT_GT(game::GF::Localization()->dictionary_count(), 10u);
    const std::string userId = game::GF::UserData()->USER_ID();
    EXPECT_TRUE(std::regex_match(userId, std::regex("[0-9a-f]{32}")));
    std::string login;
    for (auto& [e, d] : Sent())
        if (e == "ombrel_game_login") login = d;
    EXPECT_EQ(login, "{\"username\":\"" + userId + "\"}");

    // The menu: the Game scene, the preview of the current level, no progress view.
    EXPECT_TRUE(game::GF::Scene()->scene_is_loaded("Assets/MainGame/Scene/Game.scene.json"));
    auto* menu = Procedure<game::MenuProcedure>();
    fw::Entity* preview = game::GF::Entity()->get_entity(menu->levelEntityId);
    ASSERT_NE(preview, nullptr);
    auto* level = dynamic_cast<game::LevelEntity*>(preview->logic());
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->isPreview);
    EXPECT_FALSE(game::GF::BuiltinView()->RootNode()->active_self()) << "progress view hidden";
}

TEST_F(FlowTest, ATapOnTheSceneStartsTheCurrentLevelOnlyOnceTheMenuIsReady) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([&] { return IsCurrent<game::MenuProcedure>(); }, 10));
    ASSERT_FALSE(Procedure<game::MenuProcedure>()->IsReady());
    TapSceneCentre();
    EXPECT_TRUE(IsCurrent<game::MenuProcedure>()) << "a tap before the preview does nothing";

    ASSERT_TRUE(ToMenu());
    TapSceneCentre();
    ASSERT_TRUE(IsCurrent<game::GameProcedure>());
    auto* play = Procedure<game::GameProcedure>();
    EXPECT_EQ(play->curLvId, 1);
    ASSERT_TRUE(RunUntil([&] { return play->LvEntity() && play->GameUI(); }, 3));
    EXPECT_FALSE(play->LvEntity()->isPreview);
    EXPECT_EQ(play->LvEntity()->LvTable()->Id(), 1);
    EXPECT_EQ(play->LvEntity()->gameUi, play->GameUI());
}

}  // namespace
