#pragma once
// Autoplay: the program plays itself through the real flow (`--autoplay [FIRST-LAST]`).
// It waits for the menu, starts each level as a player would (a tap on the scene for the
// current level, the level list for another), lets the autopilot drive (only through the
// joystick's axes), declines the skin unlock screen when it comes, and on the result
// screen claims the coins with NEXT (HOME after the last level). Every press is a tap at
// the button's place on screen through the real pointer input.
//
// With a car id (`--car ID`) every level of the run is a test drive of that car of the car
// table: the player's selected and owned cars stay as they are, and the result screen
// shows the car driven. An id the table does not have ends the run with exit code 2.
//
// It prints one line per level (level, stars, hit points left, seconds of game time from
// the start of play to the end, coins claimed), the process's peak resident memory after 1,
// 10 and every 100 levels with what it holds then ("autoplay: peak RSS 61.2 MB after 10
// levels (55.0 MB now)") and a summary to
// `out`; a run cut short (a quit signal) says how far it got and its memory. A build with
// AddressSanitizer also says after every level what the sanitizer's allocator holds
// ("autoplay: memory after level 12: peak RSS ..., RSS ...; heap live ..."; see
// app/memory_figures.h).
// With `range.cycles` above 1 the range is played that many times over, each cycle after
// the first starting from the menu's level list (a soak run). The run fails (exit code 1)
// when a level is lost or the flow does not move on for kStallSeconds of the frame clock;
// it succeeds (0) after the last level of the last cycle.
//
// With a screens folder it also saves a picture of every screen as the run reaches it (it
// needs a renderer: --offscreen or a window); see Screens below.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "app/options.h"

namespace engine {
class World;
}
namespace game {
class Autopilot;
class GameProcedure;
class LevelEntity;
class PlayerBot;
}  // namespace game

namespace app {

class Autoplay {
  public:
    static constexpr double kStallSeconds = 60;

    // Saves the current frame as a picture under a name ("menu", "result-won"); false
    // when it could not be written.
    using SaveScreen = std::function<bool(const std::string& name)>;

    // Plays levels `range` in `world` (a running session) with car `carId` (0: the
    // player's selected car); prints to `out`.
    Autoplay(engine::World& world, AutoplayRange range, std::ostream& out,
             SaveScreen saveScreen = {}, int carId = 0);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // After each frame: the exit code once the run is over, nothing while it goes on.
    std::optional<int> AfterFrame();

    int LevelsWon() const { return mWon; }

  private:
    enum class Stage { Menu, LevelList, Playing, Result, Done };
    void MenuStep();
    void LevelListStep();
    void PlayingStep();
    void ResultStep();
    void SettingsStep(game::GameProcedure* play);
    // Pictures of play: each mission's lot, the lot filling, the first hit.
    void PlayScreens(game::LevelEntity& level);
    void Finish(int exitCode);
    // The level line once the coins of the result screen are claimed, and the memory line
    // after 1, 10 and every 100 levels.
    void LevelClaimed();
    void MemoryLine();
    // Starts the test drive of mCarId once the car table is loaded; false when the run
    // ends here (no such car).
    bool ChooseCar();
    void Progress();
    // Saves the picture `name` once per run when screens are wanted.
    void Screen(const std::string& name);
    double Now() const;

    engine::World& mWorld;
    AutoplayRange mRange;
    std::ostream& mOut;
    SaveScreen mSaveScreen;
    std::set<std::string> mSaved;
    std::unique_ptr<game::Autopilot> mPilot;
    std::unique_ptr<game::PlayerBot> mBot;
    int mCarId = 0;
    bool mCarChosen = false;

    Stage mStage = Stage::Menu;
    int mLevel = 0;  // the level being played or started
    double mLastProgress = 0;
    double mWaitUntil = 0;  // no presses before this (frame clock)
    double mPlayStart = 0;  // game time when play of the level began
    int mStars = 0, mHp = 0;
    double mSeconds = 0;
    int mMoneyBefore = 0;
    bool mPressedOut = false;  // NEXT or HOME pressed on the result screen
    double mResultOpened = -1;
    double mMenuReadyAt =
        -1;  // when the menu was first seen ready  // when the result screen was first seen open
    int mLastMission = -1;
    int mCycle = 0;            // cycles of the range finished
    double mMissionStart = 0;  // game time when the current mission began
    int mHpSeen = -1;          // hit points at the last look, -1 before the first
    double mHitAt = -1;        // when the run's first hit came, -1 before it
    double mEndedAt = 0;       // when the level ended
    double mLoseStart = -1;    // when the lost level's drive began
    // Totals.
    int mPlayed = 0;  // levels won and claimed
    int mWon = 0, mStarsTotal = 0, mCoinsTotal = 0;
    double mSecondsTotal = 0;
    std::optional<int> mExit;
    // Picturing the screens: the settings dialog opened once in play, and one level lost
    // on purpose after the range (a hit a second reported by the car until none is left).
    int mSettingsStep = 0;
    bool mLosing = false;
    double mNextHit = 0;
};

}  // namespace app
