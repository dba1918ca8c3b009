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
#include "framework/runtime/debugger_component.h"
#include "framework/runtime/scene_component.h"
#include "framework/sound/sound_component.h"
#include "game/ads/ad_component.h"
#include "game/core/localization_extension.h"
#include "game/core/setting_extension.h"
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
#include "game/ui/ui_extension.h"
#include "platform/json.h"

namespace {

using engine::LogLevel;
using flow_test::fs::path;
using game_test::LogCapture;

// The rows of the shipped level table: its lines that are not comments.
size_t ShippedLevels() {
    // The path is fixed at build time and names the shipped table, so tests that break a private
    // copy still compare with the full row count. A stream that fails to open gives no lines and
    // the count is 0.
    std::ifstream in(PP_SOURCE_DIR "/assets/MainGame/DataTable/LevelTable.txt");
    size_t rows = 0;
    // Blank lines and lines that start with '#' are skipped. The empty check runs first, so
    // line[0] is read only where there is a character.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') ++rows;
    return rows;
}

// Helpers shared by the flow tests. The ones that wait step frames of the virtual clock, so their
// limits are game seconds rather than real ones. They report failure as false or null, and a
// caller must assert on that before it uses the result.
class FlowTest : public flow_test::FlowFixture {
  protected:
    // The menu counts as reached only when it is both current and ready, since it becomes current
    // some frames before it takes input. Returns at once, without running a frame, if that already
    // holds. The limit of 10 s is 600 frames.
    bool ToMenu() {
        return RunUntil(
            [&] {
                // Looked up again on each check. The pointer is used only after IsCurrent holds,
                // which also rules out a null procedure.
                auto* menu = Procedure<game::MenuProcedure>();
                return IsCurrent<game::MenuProcedure>() && menu->IsReady();
            },
            10);
    }
    // Plain analytics events sent so far (name, description), oldest first.
    std::vector<std::pair<std::string, std::string>> Sent() {
        // Rebuilt from the journal's pending lines on every call, one JSON object per line.
        // Without an ad component or its analytics the list is empty, so counts are 0 and
        // descriptions are empty.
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
        // The comparison binds tighter than +=, so each event adds 1 or 0. The total covers the
        // session so far; a test that repeats an action has to compare it with a count taken
        // before.
        size_t n = 0;
        for (auto& [e, d] : Sent()) n += e == event;
        return n;
    }
    std::string Description(const std::string& event) {
        // Later matches overwrite earlier ones, so the newest event's text is returned. An event
        // that was not sent gives an empty text, which means that comparing with a non-empty text
        // also proves the event was sent.
        std::string last;
        for (auto& [e, d] : Sent())
            if (e == event) last = d;
        return last;
    }
    // From the menu into level `lvId` through the menu's StartLevel; the play procedure
    // once its HUD and level are shown.
    game::GameProcedure* Play(int lvId) {
        // A menu that is current but not yet ready is accepted as it is; only from another
        // procedure does this wait for the menu. Callers that come back to the menu therefore call
        // ToMenu first.
        if (!IsCurrent<game::MenuProcedure>() && !ToMenu()) return nullptr;
        Procedure<game::MenuProcedure>()->StartLevel(lvId);
        auto* play = Procedure<game::GameProcedure>();
        // No frame runs between StartLevel and this check, so the change to the play procedure has
        // to happen inside that call.
        if (!IsCurrent<game::GameProcedure>()) return nullptr;
        // The level and the HUD appear over later frames, so both are waited for, up to 3 s. Tests
        // dereference them right after a non-null result.
        return RunUntil([&] { return play->LvEntity() && play->GameUI(); }, 3) ? play : nullptr;
    }
    bool Paused() { return game::GF::Base()->is_game_paused(); }
    fw::UIComponent& UI() { return *game::GF::UI(); }
    game::UserDataComponent& User() { return *game::GF::UserData(); }
    // Ends the level being played with `stars` as the level itself reports it.
    game::GameOverProcedure* EndLevel(int stars) {
        // The level must already be shown, because LvEntity is dereferenced without a check;
        // callers wait for it through Play or RunUntil. 0 stars is a loss, more is a win. The
        // result phase has to be current as soon as the trigger returns, or the answer is null.
        auto* play = Procedure<game::GameProcedure>();
        play->LvEntity()->onGameOverTrigger(stars);
        return IsCurrent<game::GameOverProcedure>() ? Procedure<game::GameOverProcedure>()
                                                    : nullptr;
    }
};

// The index of the first line at or after `from` that is `message`, or npos.
size_t Find(const LogCapture& log, const std::string& message, size_t from = 0) {
    // The text must match exactly and the log level is ignored. The line at `from` itself is
    // included, and a start past the end gives npos.
    for (size_t i = from; i < log.lines.size(); ++i)
        if (log.lines[i].second == message) return i;
    return std::string::npos;
}

TEST_F(FlowTest, BootsFromTheLaunchSceneToTheMenuWithTheFlowsLogLinesInOrder) {
    // Created before Start so that the lines logged while the session is being built are captured
    // too.
    LogCapture log;
    ASSERT_TRUE(Start());
    // Holds the distinct successive values of the preload's counter, sampled between frames.
    // Several items finishing in one frame leave a single entry, so the checks below look at the
    // ends and the order and not at the length.
    std::vector<int> progress;
    bool changedEarly = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            auto* preload = Procedure<game::PreloadProcedure>();
            // The empty check comes first because back() must not be called on an empty vector.
            if (IsCurrent<game::PreloadProcedure>() &&
                (progress.empty() || progress.back() != preload->loadedProgress))
                progress.push_back(preload->loadedProgress);
            // The preload procedure can still be read after the flow has moved on, so its counter
            // is compared during the scene change as well. The flag stays set once it is raised,
            // even if the counter caught up later.
            if (IsCurrent<game::ChangeSceneProcedure>() && preload->loadedProgress != 6)
                changedEarly = true;
            return IsCurrent<game::MenuProcedure>() && Procedure<game::MenuProcedure>()->IsReady();
        },
        10));
    ASSERT_FALSE(progress.empty());
    // The first sample must be 0, so the preload has to be seen before any item is counted. The
    // last must be 6, so the sixth item has to be counted while the preload is still current.
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 6) << "every item counted once";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FALSE(changedEarly) << "the scene change waits for the sixth";
    EXPECT_EQ(Procedure<game::PreloadProcedure>()->totalProgress, 6);

    // Each search starts at the previous match, which enforces the order while letting other lines
    // lie between. Starting on the matched line itself does no harm, as the three messages differ.
    size_t at = 0;
    for (const char* line : {"Lunch:初始化游戏设置.", "Initial Resource Completed!",
                             "Scene 'Assets/MainGame/Scene/Game.scene.json' loaded"}) {
        const size_t next = Find(log, line, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << line;
        at = next;
    }
    // Goes over the whole boot, from Start to the ready menu: one line at Error level fails the
    // test and is printed.
    for (auto& [level, message] : log.lines) EXPECT_NE(level, LogLevel::Error) << message;

    // The preload's work: tables, configuration and dictionary read; the daily reset and
    // the login with the player id made on this first launch.
    fw::DataTableComponent* tables = game::GF::DataTable();
    EXPECT_EQ(tables->get_data_table<game::LevelTable>()->count(), ShippedLevels());
    EXPECT_TRUE(game::GF::Config()->has_config("DEFAULT_COINS"));
    EXPECT_GT(game::GF::Localization()->dictionary_count(), 10u);
    const std::string userId = game::GF::UserData()->USER_ID();
    // regex_match has to cover the whole string, so the id is exactly 32 lower-case hex digits.
    EXPECT_TRUE(std::regex_match(userId, std::regex("[0-9a-f]{32}")));
    std::string login;
    for (auto& [e, d] : Sent())
        if (e == "ombrel_game_login") login = d;
    // The description is itself JSON text and is compared character by character, so a changed
    // key, added spacing or an id other than the stored one fails.
    EXPECT_EQ(login, "{\"username\":\"" + userId + "\"}");

    // The menu: the Game scene, the preview of the current level, no progress view.
    EXPECT_TRUE(game::GF::Scene()->scene_is_loaded("Assets/MainGame/Scene/Game.scene.json"));
    auto* menu = Procedure<game::MenuProcedure>();
    // The menu keeps only the entity's id. The path goes from the id to the entity and on to its
    // logic, and the cast gives null if the logic is not a level, so each step is asserted before
    // the next one uses it.
    fw::Entity* preview = game::GF::Entity()->get_entity(menu->levelEntityId);
    ASSERT_NE(preview, nullptr);
    auto* level = dynamic_cast<game::LevelEntity*>(preview->logic());
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->isPreview);
    EXPECT_FALSE(game::GF::BuiltinView()->RootNode()->active_self()) << "progress view hidden";
}

TEST_F(FlowTest, TheLaunchPhaseAppliesTheSavedSettingsAndTheDebuggerSwitch) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ToMenu());
    fw::SettingComponent& setting = *game::GF::Setting();
    game::SettingExtension::SetLanguage(setting, fw::Language::ChineseSimplified, true);
    game::SettingExtension::SetMediaMute(setting, game::Const::SoundGroup::Music, true);
    game::SettingExtension::SetMediaVolume(setting, game::Const::SoundGroup::Sound, 0.25f);
    // The settings have to be written out here, because the next Start destroys this session and
    // reads them back from the data folder.
    ASSERT_TRUE(setting.save());

    // Start drops the first session and builds the second over the same data folder. `setting`
    // refers into the old session and must not be used from here on, which is why the components
    // below are fetched anew.
    ASSERT_TRUE(Start());  // the next launch
    ASSERT_TRUE(ToMenu());
    fw::LocalizationComponent& localization = *game::GF::Localization();
    EXPECT_EQ(localization.language(), fw::Language::ChineseSimplified);
    EXPECT_EQ(game::LocalizationExtension::GetLocalString(localization, "FINISH"), "终点")
        << "the dictionary of the saved language, read as JSON";
    fw::SoundComponent& sound = *game::GF::Sound();
    // Only the music was muted and only the effects' volume was changed, so checking both groups
    // shows that each setting lands on its own group.
    EXPECT_TRUE(sound.get_sound_group("Music")->mute());
    EXPECT_FALSE(sound.get_sound_group("Sound")->mute());
    EXPECT_FLOAT_EQ(sound.get_sound_group("Sound")->volume(), 0.25f);
    // Compared with the constant and not with true, so the test holds whichever way the debug
    // switch is set.
    EXPECT_EQ(game::GF::Debugger()->get_active_window(), game::Const::IsDebug);
    EXPECT_FLOAT_EQ(game::GF::Debugger()->get_window_scale(), 1.5f);
}

TEST_F(FlowTest, InEditorResourceModeTheLaunchGoesStraightToThePreload) {
    const path assets = CopyAssets();
    const path scene = assets / "MainGame/Scene/Launch.scene.json";
    std::string text = game_test::ReadShipped("MainGame/Scene/Launch.scene.json");
    const std::string packaged = "\"editor_resource_mode\": false";
    // Without this check a changed spelling in the scene file would make replace() throw for an
    // npos position, instead of failing with a clear message.
    ASSERT_NE(text.find(packaged), std::string::npos);
    text.replace(text.find(packaged), packaged.size(), "\"editor_resource_mode\": true");
    // Binary mode keeps the line endings as they were read. The temporary stream closes at the end
    // of the statement, so the file is complete before Start reads it.
    std::ofstream(scene, std::ios::binary) << text;
    ASSERT_TRUE(Start(assets));
    bool checked = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Sampled before each frame and kept once true, so passing through the check at any
            // sampled moment is remembered when the preload is reached.
            checked = checked || IsCurrent<game::CheckResourceProcedure>();
            return IsCurrent<game::PreloadProcedure>();
        },
        2));
    EXPECT_FALSE(checked);
    EXPECT_TRUE(ToMenu());
}

TEST_F(FlowTest, LoadEventsOfOtherLoadsAreIgnored) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([&] { return IsCurrent<game::PreloadProcedure>(); }, 5));
    auto* preload = Procedure<game::PreloadProcedure>();
    const int before = preload->loadedProgress;
    auto config = std::make_unique<fw::LoadConfigSuccessEventArgs>();
    // The test's own address marks the event as belonging to someone else, since the preload has
    // to recognise its own loads by their user data.
    config->user_data = fw::UserData(static_cast<const void*>(this));
    // fire_now delivers the event within the call, so the counter can be compared on the next line
    // without running a frame.
    game::GF::Event()->fire_now(nullptr, std::move(config));
    EXPECT_EQ(preload->loadedProgress, before) << "another load's configuration";

    ASSERT_TRUE(RunUntil([&] { return IsCurrent<game::ChangeSceneProcedure>(); }, 5));
    auto* change = Procedure<game::ChangeSceneProcedure>();
    // The scene name is the one being waited for, but no user data is set. A matching name alone
    // must not end the wait.
    auto scene = std::make_unique<fw::LoadSceneSuccessEventArgs>();
    scene->scene_asset_name = "Assets/MainGame/Scene/Game.scene.json";
    game::GF::Event()->fire_now(nullptr, std::move(scene));
    EXPECT_FALSE(change->loadSceneOver) << "another load's scene";
    // The ignored events must not disturb the real loads either, which still finish and lead to
    // the menu.
    EXPECT_TRUE(ToMenu());
}

TEST_F(FlowTest, ATapOnTheSceneStartsTheCurrentLevelOnlyOnceTheMenuIsReady) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([&] { return IsCurrent<game::MenuProcedure>(); }, 10));
    // RunUntil returns as soon as the menu is current, before another frame runs, so the preview
    // is not up yet. The tap below depends on this gap.
    ASSERT_FALSE(Procedure<game::MenuProcedure>()->IsReady());
    TapSceneCentre();
    EXPECT_TRUE(IsCurrent<game::MenuProcedure>()) << "a tap before the preview does nothing";

    ASSERT_TRUE(ToMenu());
    TapSceneCentre();
    // A tap takes two frames, down and up, and the level has to start within them; there is no
    // further waiting here.
    ASSERT_TRUE(IsCurrent<game::GameProcedure>());
    auto* play = Procedure<game::GameProcedure>();
    // The data folder is fresh, so the player's level is 1.
    EXPECT_EQ(play->curLvId, 1);
    ASSERT_TRUE(RunUntil([&] { return play->LvEntity() && play->GameUI(); }, 3));
    EXPECT_FALSE(play->LvEntity()->isPreview);
    EXPECT_EQ(play->LvEntity()->LvTable()->Id(), 1);
    EXPECT_EQ(play->LvEntity()->GameUi(), play->GameUI());
}

TEST_F(FlowTest, ATapStartsNothingWhileAFormCoversTheMenuAndTheMenuComesBackWithTheNewLevel) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ToMenu());
    for (game::UIViews view : {game::UIViews::LevelUIForm, game::UIViews::CommonDialog}) {
        SCOPED_TRACE(static_cast<int>(view));
        const int id = game::UIExtension::ShowUIForm(UI(), view);
        // Opening takes some frames. Tapping before the form is there would meet an uncovered menu
        // and start the level.
        ASSERT_TRUE(RunUntil([&] { return UI().has_ui_form(id); }, 1));
        TapSceneCentre();
        EXPECT_TRUE(IsCurrent<game::MenuProcedure>()) << "covered: the tap starts nothing";
        UI().close_ui_form(id);
        // One frame lets the closing take effect, so the next round, or the final tap, starts from
        // an uncovered menu.
        Frame();
    }
    // Same point and same menu as in the covered rounds, so the forms alone made the difference.
    TapSceneCentre();
    ASSERT_TRUE(IsCurrent<game::GameProcedure>()) << "uncovered: the tap starts the level";

    // A won level raises the player's level; the menu shows the new one behind it.
    ASSERT_TRUE(RunUntil([&] { return Procedure<game::GameProcedure>()->LvEntity(); }, 3));
    game::GameOverProcedure* over = EndLevel(3);
    ASSERT_NE(over, nullptr);
    over->BackHome();
    ASSERT_TRUE(ToMenu());
    auto* menu = Procedure<game::MenuProcedure>();
    fw::Entity* preview = game::GF::Entity()->get_entity(menu->levelEntityId);
    ASSERT_NE(preview, nullptr);
    // Level 1 was won, which moves the stored level to 2, and the preview is built from that
    // level's asset.
    EXPECT_EQ(preview->asset_name(), "Assets/MainGame/Templates/Entity/Level2.json");
    EXPECT_TRUE(UI().has_ui_form(menu->menuViewId)) << "the menu form is built again";
}

TEST_F(FlowTest, PlayStartsTheAskedLevelClampedToTheTableAndReportsReplaysAndTheSkin) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ToMenu());
    // With the stored level at 5, a lower level counts as a replay and 5 itself does not. The
    // clamp comes first: -3 is played as 1, below 5 and so a replay, while 9999 becomes the last
    // level and is none.
    User().SetGAME_LEVEL(5);
    struct Case {
        int asked, played;
        bool replay;
    };
    const int last = static_cast<int>(ShippedLevels());
    for (Case c :
         {Case{3, 3, true}, Case{5, 5, false}, Case{9999, last, false}, Case{-3, 1, true}}) {
        SCOPED_TRACE(c.asked);
        // The journal keeps growing over the four rounds, so each round checks the increase and
        // not the total.
        const size_t replays = Count("ReplayLevel"), skins = Count("UseSkin-1");
        game::GameProcedure* play = Play(c.asked);
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->curLvId, c.played);
        EXPECT_EQ(play->LvEntity()->LvTable()->Id(), c.played);
        EXPECT_EQ(Count("ReplayLevel"), replays + (c.replay ? 1 : 0));
        if (c.replay) {
            EXPECT_EQ(Description("ReplayLevel"), "Replay Level-" + std::to_string(c.played));
        }
        EXPECT_EQ(Count("UseSkin-1"), skins + 1);
        EXPECT_EQ(Description("UseSkin-1"), "Used Skin Id");
        play->ToMenuProcedure();
        ASSERT_TRUE(IsCurrent<game::MenuProcedure>());
        EXPECT_FALSE(Procedures()->fsm()->has_data(game::MenuProcedure::LevelKey))
            << "the level to start goes with the play procedure";
        // The menu is current at once but becomes ready later; waiting here gives the next round's
        // Play a finished menu.
        ASSERT_TRUE(ToMenu());
    }
}

TEST_F(FlowTest, FormsAboveTheHudPauseTheGameAndToastsDoNot) {
    ASSERT_TRUE(Start());
    game::GameProcedure* play = Play(1);
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(Paused());

    game::UIExtension::ShowToast(UI(), "Hello", 2);
    ASSERT_TRUE(
        RunUntil([&] { return game::UIExtension::HasUIForm(UI(), game::UIViews::ToastTips); }, 1));
    EXPECT_FALSE(Paused()) << "the Tips group is not consulted";

    const int dialog = game::UIExtension::ShowDialog(UI(), game::UIViews::CommonDialog);
    ASSERT_TRUE(RunUntil([&] { return UI().has_ui_form(dialog); }, 1));
    EXPECT_TRUE(Paused());
    const double before = World().time().time;
    Run(0.5f);
    // Compared exactly, since the 30 frames must add nothing at all. RunUntil and Run count frames
    // and not world time, so they still end while the game is paused.
    EXPECT_EQ(World().time().time, before) << "game time stands still";
    UI().close_ui_form(dialog);
    ASSERT_TRUE(RunUntil([&] { return !Paused(); }, 1));

    // Restart under a dialog: every form closes, the level is built again, play goes on.
    const int again = game::UIExtension::ShowDialog(UI(), game::UIViews::CommonDialog);
    ASSERT_TRUE(RunUntil([&] { return Paused(); }, 1));
    game::LevelEntity* first = play->LvEntity();
    // Taken before the restart and compared by id, because the level may come back as the same
    // instance and its pointer would then say nothing about a rebuild.
    const int firstCar = first->curVehicleId;
    play->Restart();
    // Checked with no frame in between: Restart itself has to lift the pause and close the dialog,
    // or the wait for the new level would run in a paused game.
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(UI().has_ui_form(again));
    ASSERT_TRUE(RunUntil([&] { return play->LvEntity() && play->GameUI(); }, 3));
    EXPECT_NE(play->LvEntity()->curVehicleId, firstCar) << "a new car";
    EXPECT_EQ(play->LvEntity()->curMissionIdx, 0);
    EXPECT_FALSE(Paused());

    // Leaving while paused resumes the game.
    game::UIExtension::ShowDialog(UI(), game::UIViews::CommonDialog);
    ASSERT_TRUE(RunUntil([&] { return Paused(); }, 1));
    play->ToMenuProcedure();
    EXPECT_FALSE(Paused());
}

TEST_F(FlowTest, AWinRaisesTheLevelPaysByStarsAndOpensTheUnlockThenTheResultScreen) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ToMenu());
    User().SetGAME_LEVEL(7);
    ASSERT_NE(Play(7), nullptr);
    game::GF::AD()->lastShowAdTime = -1e6f;  // an interstitial is due
    game::GameOverProcedure* over = EndLevel(2);
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(over->IsWin());
    EXPECT_EQ(over->LevelId(), 7);
    EXPECT_EQ(over->StarNum(), 2);
    EXPECT_EQ(over->RewardNum(), 146) << "floor(2/3 x 220)";
    // A few frames let the result phase do its bookkeeping. They also count towards the 1.5 s
    // delay below.
    Run(0.1f);
    EXPECT_EQ(User().GAME_LEVEL(), 8);
    // The completed levels are keyed by the level number as text, and the value is the number of
    // stars.
    EXPECT_EQ(User().GetCompleteLevels()["7"], 2);
    EXPECT_EQ(Description("ombrel_game_battlemap"),
              "{\"battletype\":\"\\u95EF\\u5173\\u6A21\\u5F0F\",\"mapid\":7,\"battleresult\":3}");
    EXPECT_EQ(Description("Level_Complete"), "Level-7 Complete");
    EXPECT_EQ(Count("Level_Failed"), 0u);

    // 1.5 s later, once the win effect has played, the interstitial and the unlock screen (a
    // car is still to unlock), then the result screen.
    Run(1.3f);
    EXPECT_FALSE(game::UIExtension::HasUIForm(UI(), game::UIViews::RewardUIForm));
    EXPECT_FALSE(game::UIExtension::IsLoadingUIForm(UI(), game::UIViews::RewardUIForm));
    EXPECT_EQ(Count("ShowInterAd"), 0u) << "no ad over the win effect";
    // So far 0.1 + 1.3 = 1.4 s have passed, just short of the delay. This brings it to 1.6 s, and
    // the wait below leaves 0.2 s more for the form to load.
    Run(0.2f);
    ASSERT_TRUE(RunUntil(
        [&] { return game::UIExtension::HasUIForm(UI(), game::UIViews::RewardUIForm); }, 0.2f));
    EXPECT_EQ(Count("ShowInterAd"), 1u);
    // A negative id means that the result screen has not been opened.
    EXPECT_LT(over->ResultFormId(), 0) << "the result screen waits for the unlock screen";
    game::UIExtension::CloseUIForms(UI(), game::UIViews::RewardUIForm, "");
    Frame();
    EXPECT_GT(over->ResultFormId(), 0) << "the unlock screen's hiding opens the result screen";
}

TEST_F(FlowTest, ALossChangesNothingAndOpensTheResultScreenAfterOneSecond) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ToMenu());
    User().SetGAME_LEVEL(3);
    const int money = User().MONEY();
    ASSERT_NE(Play(3), nullptr);
    game::GameOverProcedure* over = EndLevel(0);
    ASSERT_NE(over, nullptr);
    EXPECT_FALSE(over->IsWin());
    EXPECT_EQ(over->RewardNum(), 0);
    EXPECT_EQ(Description("Level_Failed"), "Level-3 Failed");
    EXPECT_NE(Description("ombrel_game_battlemap").find("\"battleresult\":4"), std::string::npos);
    // 54 frames, or 0.9 s, stay below the delay of one second; the 9 frames that follow bring it
    // to 1.05 s. The two checks enclose the moment of opening.
    Run(0.9f);
    EXPECT_LT(over->ResultFormId(), 0);
    Run(0.15f);
    EXPECT_GT(over->ResultFormId(), 0);
    EXPECT_EQ(User().GAME_LEVEL(), 3);
    EXPECT_EQ(User().MONEY(), money);
    EXPECT_TRUE(User().GetCompleteLevels().empty());
}

TEST_F(FlowTest, TheResultsButtonsPlayTheNextLevelTheSameAgainOrGoHome) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ToMenu());
    for (int id = 1; id <= 12; ++id) User().AddOwnCar(id);  // no unlock screen
    const int last = static_cast<int>(ShippedLevels());
    User().SetGAME_LEVEL(last);
    ASSERT_NE(Play(last), nullptr);
    // This pointer is used for the whole loop below. Later results of EndLevel are only checked
    // for null, because the session keeps one result procedure and enters it again.
    game::GameOverProcedure* over = EndLevel(3);
    ASSERT_NE(over, nullptr);
    // 1.4 s is just before the win delay of 1.5 s, and the 0.15 s after it is just past. With no
    // unlock screen between, the result screen must open in that interval.
    Run(1.4f);
    EXPECT_EQ(User().GAME_LEVEL(), last) << "the last level stays the last";
    EXPECT_LT(over->ResultFormId(), 0);
    Run(0.15f);
    EXPECT_GT(over->ResultFormId(), 0) << "every car owned: the result screen at once";
    EXPECT_FALSE(game::UIExtension::IsLoadingUIForm(UI(), game::UIViews::RewardUIForm));

    struct Case {
        void (game::GameOverProcedure::*button)();
        int next;  // the level played next; 0: the menu
    };
    for (Case c :
         {Case{&game::GameOverProcedure::Next, last}, Case{&game::GameOverProcedure::Replay, last},
          Case{&game::GameOverProcedure::BackHome, 0}}) {
        // Every case has to start in the result phase. The play cases end their level again below,
        // so this is for a case placed after one that went home; it plays last - 1, from which
        // Next leads to last.
        if (!IsCurrent<game::GameOverProcedure>()) {
            ASSERT_NE(Play(last - 1), nullptr);
            ASSERT_NE(EndLevel(2), nullptr);
        }
        (over->*c.button)();
        if (c.next) {
            ASSERT_TRUE(IsCurrent<game::GameProcedure>());
            // Next asks for the level after the last one and is held at the last, so Next and
            // Replay both expect the same number here.
            EXPECT_EQ(Procedure<game::GameProcedure>()->curLvId, c.next) << "clamped to the table";
            // EndLevel dereferences the level, so it has to be shown first.
            ASSERT_TRUE(RunUntil([&] { return Procedure<game::GameProcedure>()->LvEntity(); }, 3));
            ASSERT_NE(EndLevel(2), nullptr);
        } else {
            EXPECT_TRUE(IsCurrent<game::MenuProcedure>());
            EXPECT_TRUE(ToMenu());
        }
    }
}

TEST_F(FlowTest, ALevelLeftIsFreedBeforeAnotherIsBuiltWhileAReplayReusesItsInstance) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ToMenu());
    for (int id = 1; id <= 12; ++id) User().AddOwnCar(id);  // no unlock screen
    fw::EntityGroup* levels = game::GF::Entity()->get_entity_group("Level");
    ASSERT_NE(levels, nullptr);
    auto shown = [&] { return Procedure<game::GameProcedure>()->LvEntity(); };
    // Ends the current level with three stars, presses one result button and waits for the next
    // level. A failed assertion leaves only this lambda; the test itself goes on to its next line.
    auto finish = [&](void (game::GameOverProcedure::*button)()) {
        game::GameOverProcedure* over = EndLevel(3);
        ASSERT_NE(over, nullptr);
        (over->*button)();
        ASSERT_TRUE(RunUntil([&] { return IsCurrent<game::GameProcedure>() && shown(); }, 3));
    };

    ASSERT_NE(Play(1), nullptr);
    game::LevelEntity* first = shown();
    EXPECT_EQ(levels->pooled_count(), 0u) << "the menu's preview of level 1 is the level played";
    finish(&game::GameOverProcedure::Replay);
    EXPECT_EQ(shown(), first) << "a replay shows the same instance, built once";

    // Taken while the level is still alive. `first` may not be dereferenced once Next has freed
    // the level, whereas the reference can still be asked whether its node is gone.
    engine::NodeRef firstNode = first->node().ref();
    finish(&game::GameOverProcedure::Next);  // level 2: level 1 goes before it is built
    // Gives the removal of the old level a few frames before its node and the group's counts are
    // checked.
    Run(0.1f);
    EXPECT_TRUE(firstNode.expired()) << "the level left is freed, not kept beside the new one";
    EXPECT_EQ(levels->pooled_count(), 0u);
    EXPECT_EQ(levels->entity_count(), 1u);
    engine::NodeRef secondNode = shown()->node().ref();
    finish(&game::GameOverProcedure::Replay);
    EXPECT_EQ(shown()->node().ref().lock(), secondNode.lock()) << "level 2's replay reuses it";
}

TEST_F(FlowTest, AShutdownWhileTheResultWaitsOpensNothing) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Play(1), nullptr);
    game::GameOverProcedure* over = EndLevel(3);
    ASSERT_NE(over, nullptr);
    game::GF::Base()->shutdown(fw::ShutdownType::Quit);
    // 2 s is longer than the 1.5 s after which a win would open the unlock screen or the result
    // screen, so both are checked for.
    Run(2);
    EXPECT_LT(over->ResultFormId(), 0);
    EXPECT_FALSE(game::UIExtension::HasUIForm(UI(), game::UIViews::RewardUIForm));
}

// Failures that would leave the player on the launch view ------------------------------

TEST_F(FlowTest, AMissingTableIsLoggedShownWithARetryAndTheRetryLoadsIt) {
    const path assets = CopyAssets();
    const path table = assets / "MainGame/DataTable/LevelTable.txt";
    const path aside = Dir() / "LevelTable.txt";
    // Moved out of the assets but kept inside the test's own folder: the file is missing for the
    // session, can be put back unchanged, and is removed with the folder at the end.
    flow_test::fs::rename(table, aside);
    LogCapture log;
    ASSERT_TRUE(Start(assets));
    ASSERT_TRUE(RunUntil([&] { return TipsShown(); }, 5));
    EXPECT_TRUE(log.HasPrefix(
        LogLevel::Error, "Preload: loading 'Assets/MainGame/DataTable/LevelTable.txt' failed"));
    // The whole list is compared, so the missing table must be the only item that failed.
    EXPECT_EQ(Procedure<game::PreloadProcedure>()->FailedItems(),
              std::vector<std::string>{"DataTable:LevelTable"});
    Run(5);
    EXPECT_TRUE(IsCurrent<game::PreloadProcedure>()) << "no scene without the table";

    flow_test::fs::rename(aside, table);
    PressTipsYes();
    EXPECT_FALSE(TipsShown());
    // No new Start here: the retry has to finish the preload within the same session, unlike the
    // retry for a missing scene.
    ASSERT_TRUE(ToMenu());
    EXPECT_EQ(game::GF::DataTable()->get_data_table<game::LevelTable>()->count(), ShippedLevels());
}

TEST_F(FlowTest, AMissingSceneIsLoggedAndTheRetryRestartsTheFramework) {
    const path assets = CopyAssets();
    const path scene = assets / "MainGame/Scene/Game.scene.json";
    const path aside = Dir() / "Game.scene.json";
    flow_test::fs::rename(scene, aside);
    LogCapture log;
    ASSERT_TRUE(Start(assets));
    ASSERT_TRUE(RunUntil([&] { return TipsShown(); }, 5));
    EXPECT_TRUE(log.Has(LogLevel::Error, "加载场景失败,自动重启框架！"));
    EXPECT_TRUE(log.HasPrefix(LogLevel::Error,
                              "ChangeSceneProcedure: scene "
                              "'Assets/MainGame/Scene/Game.scene.json' failed"));
    // The failure alone must not ask for a restart; only the button does, as checked after the
    // press.
    EXPECT_FALSE(game::GF::Base()->shutdown_requested()) << "no restart loop over a broken scene";

    flow_test::fs::rename(aside, scene);
    PressTipsYes();
    EXPECT_TRUE(game::GF::Base()->shutdown_requested());
    EXPECT_EQ(game::GF::Base()->shutdown_type(), fw::ShutdownType::Restart);
    // The session only records the wish to restart. The test acts on it here by building the next
    // session, now with the scene file back in place.
    ASSERT_TRUE(Start(assets)) << "the program builds a new session on a restart";
    EXPECT_TRUE(ToMenu());
}

TEST_F(FlowTest, AMissingLevelRowIsARetryInPlayAndTheNearestLevelInTheMenu) {
    const path assets = CopyAssets();
    const path table = assets / "MainGame/DataTable/LevelTable.txt";
    std::string text = game_test::ReadShipped("MainGame/DataTable/LevelTable.txt");
    const std::string row2 = "\t2\t第2关\tLevel2\t120\t2,4,6\n";
    // erase() would throw for an npos position, so a changed row in the shipped table is reported
    // here first.
    ASSERT_NE(text.find(row2), std::string::npos);
    text.erase(text.find(row2), row2.size());
    std::ofstream(table, std::ios::binary) << text;

    LogCapture log;
    ASSERT_TRUE(Start(assets));
    ASSERT_TRUE(RunUntil([&] { return IsCurrent<game::MenuProcedure>(); }, 10));
    ASSERT_TRUE(ToMenu());
    // Level 2 lies inside the table's range, so clamping leaves it alone and the lookup of the row
    // is what fails. The player's own level is still 1, so the menu before it came up normally.
    Procedure<game::MenuProcedure>()->StartLevel(2);
    ASSERT_TRUE(IsCurrent<game::GameProcedure>());
    game::GameProcedure* play = Procedure<game::GameProcedure>();
    ASSERT_TRUE(RunUntil([&] { return TipsShown(); }, 3));
    EXPECT_TRUE(log.Has(LogLevel::Error, "LevelTable不存在id:2"));
    EXPECT_EQ(play->LvEntity(), nullptr);
    PressTipsYes();
    EXPECT_EQ(game::GF::Base()->shutdown_type(), fw::ShutdownType::Restart);

    // The stored level has no row: the menu shows the nearest level (the later one of the
    // tie 1 / 3) and takes input, where it used to offer a retry that met the same row
    // missing after every restart.
    ASSERT_TRUE(Start(assets));
    // Stops between the preload and the menu: the session's user data can be changed, and the menu
    // has not yet chosen its preview. Setting the level later would leave the preview of level 1
    // in place.
    ASSERT_TRUE(RunUntil([&] { return IsCurrent<game::ChangeSceneProcedure>(); }, 10));
    User().SetGAME_LEVEL(2);
    ASSERT_TRUE(ToMenu());
    EXPECT_FALSE(TipsShown());
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "UserDataComponent: GAME_LEVEL 2 has no row in the level table; level 3 "
                        "is played instead."));
    auto* menu = Procedure<game::MenuProcedure>();
    fw::Entity* preview = game::GF::Entity()->get_entity(menu->levelEntityId);
    ASSERT_NE(preview, nullptr);
    // Levels 1 and 3 are both one step from 2, and the later one wins. The tap below has to play
    // the level that the preview shows.
    EXPECT_EQ(preview->asset_name(), "Assets/MainGame/Templates/Entity/Level3.json");
    TapSceneCentre();
    ASSERT_TRUE(IsCurrent<game::GameProcedure>());
    EXPECT_EQ(Procedure<game::GameProcedure>()->curLvId, 3);
}

}  // namespace
