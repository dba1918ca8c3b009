// Scenarios through the real launch scene, played by the program's own autoplay and the
// player bot: every press a tap at the button's place on screen, every drive through the
// joystick's axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/memory_figures.h"
#include "flow_fixture.h"
#include "game/core/user_data_component.h"
#include "game/flow/game_over_procedure.h"
#include "game/flow/game_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/level/level_entity.h"
#include "game/level/vehicle_entity.h"
#include "platform/physics.h"

namespace flow_test {
namespace {

// The tests step the world frame by frame and let the autoplay look at it after each frame, then
// judge the run by its exit code, its printed lines and the user data left behind.
class ScenarioTest : public FlowFixture {
  protected:
    // Runs `play` to its end (at most `seconds` of frames); its exit code, or -1.
    int RunAutoplay(app::Autoplay& play, float seconds) {
        // Counts 60 frames to a second, so 5 seconds give at most 300 rounds. AfterFrame yields a
        // value only once the run has ended, and -1 stays apart from the codes 0, 1 and 2 expected
        // below.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            Frame();
            if (std::optional<int> done = play.AfterFrame()) return *done;
        }
        return -1;
    }
    // The output's lines but the memory lines ("autoplay: peak RSS ...", and the sanitizer
    // build's "autoplay: memory after level ..."), which are checked apart.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        // rfind from position 0 can match only at the start, so a line that merely contains one of
        // these texts further on is kept.
        for (std::string l; std::getline(in, l);)
            if (l.rfind("autoplay: peak RSS ", 0) != 0 &&
                l.rfind("autoplay: memory after level ", 0) != 0)
                lines.push_back(l);
        return lines;
    }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_F(ScenarioTest, AutoplayWinsLevelsThroughTheMenusAndReplaysOneFromTheLevelList) {
    ASSERT_TRUE(Start());
    std::ostringstream out;
    {
        // Plays levels 1 to 3. The block destroys this autoplay before the second one is made on
        // the same world.
        app::Autoplay play(World(), {1, 3}, out);
        ASSERT_EQ(RunAutoplay(play, 240), 0) << out.str();
        EXPECT_EQ(play.LevelsWon(), 3);
    }
    const std::vector<std::string> lines = Lines(out.str());
    // One line for each of the three levels and a closing summary, whose 9 stars are 3 levels at 3
    // stars. The size must hold before the lines are indexed.
    ASSERT_EQ(lines.size(), 4u) << out.str();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].rfind("level  " + std::to_string(i + 1) + ": 3 stars, 6 hp, ", 0), 0u)
            << lines[i];
    EXPECT_EQ(lines[3].rfind("autoplay: 3 of 3 levels won, 9 stars, ", 0), 0u) << lines[3];
    // Memory after the first level and at the end, once each.
    EXPECT_NE(out.str().find("level  1: 3 stars"), std::string::npos);
    // find returns the earliest memory line, so comparing it with the place of level 1's line
    // shows that no memory line came before that level was finished.
    const size_t first = out.str().find("autoplay: peak RSS ");
    ASSERT_NE(first, std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" MB after 1 levels ("), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" MB after 3 levels ("), std::string::npos) << out.str();
    EXPECT_GT(first, out.str().find("level  1: ")) << "after the level's line";
    // The sanitizer build's allocator figures after every level, and only there.
    const bool sanitizer = app::ReadSanitizerHeap().has_value();
    EXPECT_EQ(Count(out.str(), "autoplay: memory after level "), sanitizer ? 3u : 0u) << out.str();
    if (sanitizer) {
        EXPECT_NE(out.str().find("autoplay: memory after level 3: peak RSS "), std::string::npos)
            << out.str();
    }
    game::UserDataComponent* user = game::GF::UserData();
    EXPECT_EQ(user->GAME_LEVEL(), 4);
    const std::map<std::string, int> done = user->GetCompleteLevels();
    EXPECT_EQ(done, (std::map<std::string, int>{{"1", 3}, {"2", 3}, {"3", 3}}));

    // Level 2 twice more (two cycles): below the current level, so it is chosen in the
    // level list each time.
    std::ostringstream again;
    // First level, last level and number of cycles: one level played twice gives two level lines
    // and a summary, three in all.
    app::Autoplay replay(World(), {2, 2, 2}, again);
    ASSERT_EQ(RunAutoplay(replay, 240), 0) << again.str();
    const std::vector<std::string> replayed = Lines(again.str());
    ASSERT_EQ(replayed.size(), 3u) << again.str();
    EXPECT_EQ(replayed[0].rfind("level  2: 3 stars", 0), 0u) << again.str();
    EXPECT_EQ(replayed[1].rfind("level  2: 3 stars", 0), 0u) << again.str();
    EXPECT_EQ(replayed[2].rfind("autoplay: 2 of 2 levels won", 0), 0u) << again.str();
    EXPECT_EQ(user->GAME_LEVEL(), 4) << "a replay raises nothing";
}

TEST_F(ScenarioTest, AutoplayTestDrivesTheChosenCarAndLeavesThePlayersCarsAlone) {
    ASSERT_TRUE(Start());
    std::ostringstream out;
    std::set<int> driven;
    {
        // The empty fourth argument leaves out the picture callback, and 12 is the car to drive.
        // The loop is written out instead of using RunAutoplay because the car has to be sampled
        // on every frame.
        app::Autoplay play(World(), {1, 1}, out, {}, 12);
        int code = -1;
        for (int i = 0; i < 120 * 60 && code < 0; ++i) {
            Frame();
            if (std::optional<int> done = play.AfterFrame()) code = *done;
            // Between levels there may be no level or no car yet, so both are checked for null and
            // such frames add nothing to the set.
            auto* level = IsCurrent<game::GameProcedure>()
                              ? Procedure<game::GameProcedure>()->LvEntity()
                              : nullptr;
            if (game::VehicleEntity* car = level ? level->CurVehicle() : nullptr)
                driven.insert(car->CarData()->Id());
        }
        ASSERT_EQ(code, 0) << out.str();
        EXPECT_EQ(Lines(out.str()).front(), "autoplay: every level is driven with car 12 (Truck)");
        // Read while the autoplay still exists; after the block has destroyed it, the same id is
        // expected to be 0.
        EXPECT_EQ(game::GF::UserData()->TestDriveCarId(), 12) << "for the whole run";
    }
    game::UserDataComponent* user = game::GF::UserData();
    // Equality with a one-element set proves two things: a car was driven at all, and no frame
    // showed another one.
    EXPECT_EQ(driven, std::set<int>{12});
    EXPECT_EQ(user->TestDriveCarId(), 0) << "the test drive ends with the run";
    EXPECT_EQ(user->CAR_SKIN_ID(), 1);
    EXPECT_EQ(user->GetOwnCars(), std::vector<int>{1});

    std::ostringstream unknown;
    // An id missing from the car table ends the run with code 2 within 5 seconds, and no test
    // drive may be left set.
    app::Autoplay bad(World(), {1, 1}, unknown, {}, 99);
    EXPECT_EQ(RunAutoplay(bad, 5), 2);
    EXPECT_EQ(Lines(unknown.str()).front(),
              "autoplay: there is no car 99 in the car table (ids 1 to 12)");
    EXPECT_EQ(user->TestDriveCarId(), 0);
}

// A car held where it stands (its body made kinematic once it is driven): the flow stalls,
// and the line says in which procedure and what the autopilot was doing, where.
TEST_F(ScenarioTest, AStalledFlowSaysWhatTheAutopilotWasDoingAndWhere) {
    ASSERT_TRUE(Start());
    std::ostringstream out;
    app::Autoplay play(World(), {1, 1}, out);
    int code = -1;
    // The extra 30 seconds leave time for reaching the level and starting to drive before the
    // stall is counted. With the 60 s named in the message below, that is (60 + 30) * 60 = 5400
    // frames.
    const int frames = static_cast<int>((app::Autoplay::kStallSeconds + 30) * 60);
    for (int i = 0; i < frames && code < 0; ++i) {
        Frame();
        if (std::optional<int> done = play.AfterFrame()) code = *done;
        auto* level = IsCurrent<game::GameProcedure>()
                          ? Procedure<game::GameProcedure>()->LvEntity()
                          : nullptr;
        game::VehicleEntity* car = level ? level->CurVehicle() : nullptr;
        // Waits until the car can be controlled, so the level starts normally and the stall falls
        // into the driving. Checking on every frame also holds a car that replaces the first one.
        if (car && car->CanControl() && car->rbody && !car->rbody->is_kinematic())
            car->rbody->set_kinematic(true);
    }
    // Code 1 is the stalled run, as against 0 for a finished one and 2 for an unknown car.
    ASSERT_EQ(code, 1) << out.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("autoplay: the flow stalled for 60 s (level 1, procedure GameProcedure, "),
              std::string::npos)
        << text;
    // The distance follows from the two places: both have x 0.0, and from -10.0 to 7.0 is 17.0 m.
    EXPECT_NE(text.find("; autopilot: driving to lot 1 of 1 at (0.0, 7.0) facing 0 or 180, "
                        "the Sedan (4.2 x 1.8 m) at (0.0, -10.0) heading 0, 17.0 m from it"),
              std::string::npos)
        << text;
    // The number of pushes in front of these words is left open.
    EXPECT_NE(text.find(" times pushing without moving"), std::string::npos) << text;
}

TEST_F(ScenarioTest, PicturingTheScreensLosesALevelOnPurposeForNoCoinsAndNoInterstitial) {
    ASSERT_TRUE(Start());
    std::vector<std::string> pictures;
    bool adDuringLoss = false;
    std::ostringstream out;
    // The callback notes each picture's name and returns true without saving anything. It holds a
    // reference to the list, which is declared before the autoplay and so outlives it.
    app::Autoplay play(World(), {1, 1}, out, [&](const std::string& name) {
        pictures.push_back(name);
        return true;
    });
    // -1 means that no loss has been seen. Only the first frame of the loss sets it, so money paid
    // later would show up as a difference at the end.
    int moneyAtLoss = -1;
    int code = -1;
    for (int i = 0; i < 240 * 60 && code < 0; ++i) {
        Frame();
        if (std::optional<int> done = play.AfterFrame()) code = *done;
        // The procedure object can be fetched at any time, but its result is read only while it is
        // the current one and reports a loss.
        auto* result = Procedure<game::GameOverProcedure>();
        if (IsCurrent<game::GameOverProcedure>() && !result->IsWin()) {
            if (moneyAtLoss < 0) moneyAtLoss = game::GF::UserData()->MONEY();
            // Once true it stays true, so a card that shows for a single frame of the loss is
            // still caught.
            adDuringLoss = adDuringLoss || World().find("AdCard") != nullptr;
        }
    }
    ASSERT_EQ(code, 0) << out.str();
    game::UserDataComponent* user = game::GF::UserData();
    const std::vector<std::string> lines = Lines(out.str());
    // Guards the two indexed lines below. The same level appears twice, first won with 3 stars and
    // then lost with 0 hp.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("level  1: 3 stars", 0), 0u) << out.str();
    EXPECT_EQ(lines[1].rfind("level  1: lost, 0 hp, ", 0), 0u) << out.str();
    EXPECT_GE(moneyAtLoss, 0) << "the level was lost";
    EXPECT_EQ(user->MONEY(), moneyAtLoss) << "a loss pays nothing";
    EXPECT_FALSE(adDuringLoss) << "no interstitial after a loss";
    EXPECT_EQ(user->GAME_LEVEL(), 2) << "the win's level stays";
    // Each name must occur at least once; order, repeats and further pictures do not matter.
    for (const char* screen : {"menu", "level-select", "level-start", "settings"})
        EXPECT_NE(std::find(pictures.begin(), pictures.end(), screen), pictures.end()) << screen;
}

}  // namespace
}  // namespace flow_test
