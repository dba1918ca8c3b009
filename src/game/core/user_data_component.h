#pragma once
// UserDataComponent: the single owner of the player's saved progress. It keeps no state:
// every value lives in the framework's settings store and is read back on every access.
// Properties are read with NAME() and written with SetNAME(v).
//
// Changes of coins, level, selected car, owned cars, ad coin level and unlock progress are
// announced with a UserDataChangedEventArgs, queued on the event pool and delivered at the
// next framework update (never inside the setter), even when the value did not change.
//
// The store is made durable at its saves: when the exit time is written (every pause and
// quit, RunExitStep), when a car is added to the owned list, and at SaveProgress (a level
// settled, coins paid), so that a crash or a killed process loses no finished level. Other
// writes become durable at the next of these. After each save that returned, the line
// "UserData saved: GAME_LEVEL={0} MONEY={1} COMPLETE_LEVELS={2}" says what the store holds
// on disk (tools/killtest checks the store against it).
//
// Needs these framework managers, reached through GF: Setting (values), Config (defaults
// and limits), DataTable (level, car and colour tables), Event (change events) and
// DataNode (in-memory values). Without one of them the operations that need it log a
// warning and give the neutral result.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/user_data_events.h"
#include "platform/engine.h"
#include "platform/framework.h"

namespace game {

class UserDataComponent : public engine::Component {
  public:
    using Clock = std::chrono::system_clock;
    // A calendar date and time with no time zone, to the second (the stored exit time).
    using DateTime = std::chrono::sys_seconds;

    // Player id: 32 lowercase hex digits, made and stored on the first read.
    std::string USER_ID();

    // Coins; default "DEFAULT_COINS" of the configuration; stored clamped to >= 0.
    int MONEY() const;
    void SetMONEY(int value);
    // Rewarded-ad coin level; 0 .. "AD2MONEY_LV_MAX".
    int AD2MONEY_LV() const;
    void SetAD2MONEY_LV(int value);
    // Coins for one rewarded ad in the shop: base + ext * (1 + 2 + ... + lv), from the
    // configuration's "AD2MONEY_BASE" and "AD2MONEY_EXT" (0 when absent).
    int AD2MONEY() const;
    // Current level; default 1, clamped to the level table's smallest .. largest id. A
    // stored level the loaded table has no row for reads as the nearest level it has (the
    // later on a tie), with one warning per such value; the stored value is left as it is.
    int GAME_LEVEL() const;
    void SetGAME_LEVEL(int value);
    // Skips of the skin unlock offer; stored unchanged, no event.
    int SKIP_UNLOCK_CAR() const;
    void SetSKIP_UNLOCK_CAR(int value);
    // Selected car; default 1, clamped to the car table's smallest .. largest id.
    int CAR_SKIN_ID() const;
    void SetCAR_SKIN_ID(int value);
    // A test drive: the car a level spawns instead of the selected one, for this session
    // only. It is never stored and changes neither CAR_SKIN_ID nor the owned cars; 0 (or an
    // id the car table does not have) ends it.
    int TestDriveCarId() const { return mTestDriveCarId; }
    void SetTestDriveCarId(int carId);
    // The car a level spawns: the test-drive car while there is one, else CAR_SKIN_ID.
    int DrivenCarId() const;
    // Skin unlock progress in percent, 0 .. 100.
    int UNLOCK_PROGRESS() const;
    void SetUNLOCK_PROGRESS(int value);
    // Last exit (UTC). Absent or unreadable reads as 2020-01-01 00:00:00. The setter saves
    // the settings store.
    DateTime EXIT_TIME() const;
    void SetEXIT_TIME(DateTime value);

    // The next car to offer for unlocking: the not-owned car at position skipCount (wrapping
    // around; negative counts as 0) in table order; 1 when every car is owned.
    int GetNextUnlockCarId(int skipCount) const;
    // Owned car ids in the order acquired. First read stores [smallest car id].
    std::vector<int> GetOwnCars() const;
    // Appends a car of the car table that is not owned yet, saves and fires OWN_CARS;
    // otherwise does nothing.
    void AddOwnCar(int carId);
    // Keeps the best star count per level; no save, no event.
    void AddCompleteLevel(int lvId, int starNum);
    // Makes the progress written so far durable (one save of the settings store). A store
    // that lives in memory only (its open failed and said so) is left alone.
    void SaveProgress();
    // Level id as decimal text -> best stars, in text order ("1", "10", "2"). A fresh copy.
    std::map<std::string, int> GetCompleteLevels() const;
    // coinsNum * multi, held within the int range.
    int GetMultiReward(int coinsNum, int multi) const;
    // Minutes from the stored exit time to now; 0 when none is stored.
    double GetLastPlayInterval() const;
    // Today's local date differs from the calendar date of the stored exit time.
    bool IsNewDay() const;
    // The daily reset, once per launch: on a new day the rating prompt counter, the
    // social-ad counters and the ad coin level go back to 0.
    void InitUserSetting();

    // The rating prompt: opens the rating dialog with the chance `ratio` (0..1), at most four
    // times a day (the counter "UserData.SHOW_RATING_COUNT", reset by InitUserSetting), and
    // never while it is open or once the player has rated (RATED_FIVE).
    void CheckAndShowRating(float ratio);
    // Settings key of the flag the rating dialog stores when the player rates.
    static constexpr std::string_view RATED_FIVE = "RATED_FIVE";

    // In-memory ints in the data tree (not saved); missing nodes are created, reading 0.
    void SetIntValue(std::string_view key, int value);
    void AddIntValue(std::string_view key, int num);
    int GetIntValue(std::string_view key) const;

    // A car colour from the colour table: row (carId + lvId * 2 - 2) mod rows, or a random
    // row when that index is negative or its colour does not parse; white when the table
    // is empty or missing.
    engine::Color GetCarColor(int lvId, int carId);

    // The exit step of a pause or quit: fires ExitGameEventArgs at once, stores the exit
    // time (saving the store) and logs "Exit Time:{0}".
    void RunExitStep();

    // Text form of a stored date and time ("2020-01-01 00:00:00") and its parse; false for
    // any other text.
    static std::string FormatDateTime(DateTime value);
    static bool ParseDateTime(std::string_view text, DateTime& out);
    // The stored "OWN_CARS" list and "COMPLETE_LEVELS" map. Damaged text (a cut-off write,
    // a hand edit) sets `damaged` and gives every id or "id": stars pair still readable in
    // it; numbers that do not fit an int are dropped, never cut.
    static std::vector<int> ParseOwnCars(const std::string& text, bool& damaged);
    static std::map<std::string, int> ParseCompleteLevels(const std::string& text, bool& damaged);

    // Where "now" comes from (tests move it); the system clock by default.
    void SetClock(std::function<Clock::time_point()> clock) { now_ = std::move(clock); }

  private:
    fw::SettingComponent* Setting() const;
    // Saves the store and, when the save returned, logs the "UserData saved" line.
    void Save(fw::SettingComponent& s);
    fw::ConfigComponent* Config() const;
    template <class T>
    const fw::DataTable<T>* Table() const;
    int ReadInt(std::string_view key, int fallback) const;
    // Stores the clamped value and fires the change (old stored value, new value).
    void WriteWithEvent(std::string_view key, int old_value, int new_value, UserDataType type);
    void Fire(UserDataType type, std::any old_value, std::any new_value);
    Clock::time_point Now() const { return now_ ? now_() : Clock::now(); }

    std::function<Clock::time_point()> now_;
    int mTestDriveCarId = 0;
    mutable std::optional<int> mUnknownLevelLogged;  // the stored level last warned about
    std::mt19937 rng_{std::random_device{}()};
};

}  // namespace game
