// The player data store: defaults, clamps and change events, the economy rules, owned cars
// and best stars (damaged text included), colours, the new-day rule and the exit step.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>

#include "game/core/const.h"
#include "game/core/user_data_component.h"
#include "game/core/user_data_events.h"
#include "game/data/car_table.h"
#include "game/data/color_table.h"
#include "game/data/level_table.h"
#include "test_support.h"

using namespace game;
using game_test::GameWorld;

namespace {

using DateTime = UserDataComponent::DateTime;

// One delivered change, reduced to plain ints so that cases can compare it directly. A side that
// is empty or holds something other than an int is kept as nullopt.
struct Change {
    UserDataType type;
    std::optional<int> old_value, value;
};

// The pointer form of any_cast gives null on an empty value or another type instead of throwing.
// The type must be exactly int: a long or a bool would also come out as nullopt.
std::optional<int> IntOf(const std::any& a) {
    if (const int* i = std::any_cast<int>(&a)) return *i;
    return std::nullopt;
}

// Five cars, twenty levels, the test configuration, and a recorder of change events.
class UserData : public ::testing::Test {
  protected:
    // The row counts set the limits the tests expect: car ids end at 5 and levels at 20. Changing
    // them shifts the clamp, wrap-around and test-drive cases below.
    void SetUp() override {
        w.AddTable<CarTable>(game_test::Rows(1, 5, [](int id) { return game_test::CarRow(id); }));
        w.AddTable<LevelTable>(game_test::Rows(1, 20, game_test::LevelRow));
        ASSERT_TRUE(w.config->parse_config(game_test::kTestConfig));
        w.event->subscribe(UserDataChangedEventArgs::EventId,
                           [this](fw::EventSender sender, const fw::GameEventArgs& e) {
                               EXPECT_EQ(sender, w.user);
                               // The downcast holds because the handler is subscribed under this
                               // class's own event id. The values are copied out here because the
                               // argument objects are pooled and get cleared.
                               auto& c = static_cast<const UserDataChangedEventArgs&>(e);
                               changes.push_back({c.Type(), IntOf(c.OldValue()), IntOf(c.Value())});
                           });
    }
    UserDataComponent& user() { return *w.user; }

    GameWorld w;
    std::vector<Change> changes;
};

// Builds the time from UTC calendar fields with no time zone step, so the text form shows the same
// digits: At(2025, 3, 4, 5) formats as "2025-03-04 05:00:00". The hour is noon unless given.
DateTime At(int y, unsigned m, unsigned d, int h = 12) {
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}} + hours{h};
}

// The local calendar date of `t` as the stored text "YYYY-MM-DD HH:MM:SS" at `clock`.
std::string LocalDateText(std::chrono::system_clock::time_point t, int day_offset,
                          const char* clock) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t + std::chrono::hours(24 * day_offset));
    std::tm local{};
    localtime_r(&tt, &local);
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. The text is 19
    // characters plus the terminator, well inside the buffer.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %s", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, clock);
    return buf;
}

}  // namespace

TEST_F(UserData, FreshInstallDefaults) {
    EXPECT_EQ(user().MONEY(), 200);
    EXPECT_EQ(user().GAME_LEVEL(), 1);
    EXPECT_EQ(user().CAR_SKIN_ID(), 1);
    EXPECT_EQ(user().AD2MONEY_LV(), 0);
    EXPECT_EQ(user().UNLOCK_PROGRESS(), 0);
    EXPECT_EQ(user().SKIP_UNLOCK_CAR(), 0);
    // This read has to come before the check of the stored text, since the getter itself puts the
    // starting car into the store.
    EXPECT_EQ(user().GetOwnCars(), std::vector<int>{1});
    EXPECT_EQ(w.setting->get_string("OWN_CARS"), "[1]");  // written back on the first read
    EXPECT_TRUE(user().GetCompleteLevels().empty());
    EXPECT_EQ(UserDataComponent::FormatDateTime(user().EXIT_TIME()), "2020-01-01 00:00:00");
    EXPECT_TRUE(user().IsNewDay());
    // With no exit recorded the interval is 0, not the years that have passed since the default
    // exit time of 2020.
    EXPECT_EQ(user().GetLastPlayInterval(), 0);
}

TEST_F(UserData, SettersClampAndAnnounceAtTheNextDispatch) {
    // One row per setter and input: what is passed in, what must be read back, and the type the
    // event must carry. The rows run in order on one store, so each starts from the value its
    // predecessor left.
    struct Case {
        const char* what;
        std::function<void(UserDataComponent&, int)> set;
        std::function<int(UserDataComponent&)> get;
        int input, stored;
        UserDataType type;
    };
    const auto money = [](UserDataComponent& u, int v) { u.SetMONEY(v); };
    const auto level = [](UserDataComponent& u, int v) { u.SetGAME_LEVEL(v); };
    const auto car = [](UserDataComponent& u, int v) { u.SetCAR_SKIN_ID(v); };
    const auto progress = [](UserDataComponent& u, int v) { u.SetUNLOCK_PROGRESS(v); };
    const auto ad_lv = [](UserDataComponent& u, int v) { u.SetAD2MONEY_LV(v); };
    const Case cases[] = {
        {"money below 0", money, &UserDataComponent::MONEY, -50, 0, UserDataType::MONEY},
        {"money", money, &UserDataComponent::MONEY, 1234, 1234, UserDataType::MONEY},
        {"level below the table", level, &UserDataComponent::GAME_LEVEL, 0, 1,
         UserDataType::GAME_LEVEL},
        {"level above the table", level, &UserDataComponent::GAME_LEVEL, 99, 20,
         UserDataType::GAME_LEVEL},
        {"level", level, &UserDataComponent::GAME_LEVEL, 7, 7, UserDataType::GAME_LEVEL},
        {"car above the table", car, &UserDataComponent::CAR_SKIN_ID, 9, 5,
         UserDataType::CAR_SKIN_ID},
        {"car below the table", car, &UserDataComponent::CAR_SKIN_ID, -3, 1,
         UserDataType::CAR_SKIN_ID},
        {"progress above 100", progress, &UserDataComponent::UNLOCK_PROGRESS, 130, 100,
         UserDataType::UNLOCK_PROGRESS},
        {"progress below 0", progress, &UserDataComponent::UNLOCK_PROGRESS, -1, 0,
         UserDataType::UNLOCK_PROGRESS},
        {"ad level above the max", ad_lv, &UserDataComponent::AD2MONEY_LV, 11, 10,
         UserDataType::AD2MONEY_LV},
        {"ad level below 0", ad_lv, &UserDataComponent::AD2MONEY_LV, -2, 0,
         UserDataType::AD2MONEY_LV},
    };
    for (const Case& c : cases) {
        changes.clear();
        // Read from the store rather than listed in the table, because it depends on the rows
        // before: "money below 0" starts at 200 and "money" at 0, while level 99 starts at 1 and
        // level 7 at 20.
        const int before = c.get(user());
        c.set(user(), c.input);
        EXPECT_EQ(c.get(user()), c.stored) << c.what;
        EXPECT_TRUE(changes.empty()) << c.what << ": delivered inside the setter";
        // Changes are queued and reach the subscriber during a frame, so nothing can be checked
        // before this call.
        w.Frame();
        ASSERT_EQ(changes.size(), 1u) << c.what;
        EXPECT_EQ(changes[0].type, c.type) << c.what;
        EXPECT_EQ(changes[0].old_value, before) << c.what;
        EXPECT_EQ(changes[0].value, c.stored) << c.what;

        // The same value again still announces a change.
        changes.clear();
        c.set(user(), c.stored);
        w.Frame();
        ASSERT_EQ(changes.size(), 1u) << c.what;
        EXPECT_EQ(changes[0].old_value, c.stored) << c.what;
        EXPECT_EQ(changes[0].value, c.stored) << c.what;
    }
}

// A stored level the table has no row for (a table shortened by an update, a hand edit)
// left the menu with no level to show, retrying for ever. It now reads as the nearest level
// of the table, the later one on a tie, with one warning; the stored value stays.
TEST_F(UserData, AStoredLevelWithoutARowReadsAsTheNearestLevel) {
    auto* levels = w.tables->get_data_table<LevelTable>();
    // The twenty rows from SetUp must go first, otherwise every level from 1 to 20 would have a
    // row and no gap could be tested.
    levels->remove_all_rows();
    std::string error;
    ASSERT_TRUE(levels->parse_text(game_test::LevelRow(1) + "\n" + game_test::LevelRow(2) + "\n" +
                                       game_test::LevelRow(4) + "\n" + game_test::LevelRow(7) +
                                       "\n" + game_test::LevelRow(10) + "\n",
                                   {}, error))
        << error;
    struct Case {
        int stored, read;
        bool warned;
    };
    // The rows are 1, 2, 4, 7 and 10. Level 3 is one away from both 2 and 4, so the tie goes to 4;
    // 5 is nearer to 4 and 6 nearer to 7. Values outside the table, up to the largest int, land on
    // its first or last row.
    for (const Case c :
         {Case{4, 4, false}, Case{3, 4, true}, Case{5, 4, true}, Case{6, 7, true}, Case{0, 1, true},
          Case{-7, 1, true}, Case{11, 10, true}, Case{2147483647, 10, true}}) {
        SCOPED_TRACE(c.stored);
        // Written straight to the store, because SetGAME_LEVEL would clamp the value and the bad
        // level would never get in.
        w.setting->set_int(std::string(Const::UserData::GAME_LEVEL), c.stored);
        game_test::LogCapture log;
        EXPECT_EQ(user().GAME_LEVEL(), c.read);
        // The second read must give the same level without a second warning; the line count below
        // depends on both reads being captured.
        EXPECT_EQ(user().GAME_LEVEL(), c.read);
        const std::string line = "UserDataComponent: GAME_LEVEL " + std::to_string(c.stored) +
                                 " has no row in the level table; level " + std::to_string(c.read) +
                                 " is played instead.";
        EXPECT_EQ(log.lines.size(), c.warned ? 1u : 0u) << "one warning per stored value";
        EXPECT_EQ(log.Has(engine::LogLevel::Warning, line), c.warned);
        EXPECT_EQ(w.setting->get_int(Const::UserData::GAME_LEVEL), c.stored) << "left as stored";
    }
}

// These writes go to the store like the others but raise no change event. The frame before the
// check matters: events are deferred, so an empty list without it would prove nothing.
TEST_F(UserData, QuietValuesFireNothing) {
    user().SetSKIP_UNLOCK_CAR(-4);
    (void)user().USER_ID();
    user().AddCompleteLevel(1, 3);
    user().SetEXIT_TIME(At(2024, 5, 1));
    w.Frame();
    EXPECT_EQ(user().SKIP_UNLOCK_CAR(), -4);  // stored unchanged
    EXPECT_TRUE(changes.empty());
}

TEST_F(UserData, TestDriveCarIsDrivenButNeverStoredOrSelected) {
    user().SetCAR_SKIN_ID(2);
    w.Frame();
    // Drops the event from selecting car 2, so that whatever is recorded later could only come
    // from the test drive.
    changes.clear();
    const std::string owned = w.setting->get_string("OWN_CARS");
    // Ids 4 and 5 are in the car table and are driven. Id 6 lies beyond it and, like 0 and -1,
    // stores 0, meaning no test drive, so the driven car falls back to the selected car 2. As 6
    // follows 5, this also shows that a bad id clears the earlier test drive instead of keeping
    // it.
    const struct {
        int set, testDrive, driven;
    } cases[] = {{4, 4, 4}, {5, 5, 5}, {6, 0, 2}, {0, 0, 2}, {-1, 0, 2}};
    for (const auto& c : cases) {
        user().SetTestDriveCarId(c.set);
        EXPECT_EQ(user().TestDriveCarId(), c.testDrive) << c.set;
        EXPECT_EQ(user().DrivenCarId(), c.driven) << c.set;
        EXPECT_EQ(user().CAR_SKIN_ID(), 2) << c.set;
    }
    w.Frame();
    EXPECT_TRUE(changes.empty()) << "a test drive is not a change of the player's data";
    EXPECT_EQ(w.setting->get_string("OWN_CARS"), owned);
    EXPECT_EQ(w.setting->get_int(Const::UserData::CAR_SKIN_ID, -1), 2);
}

TEST_F(UserData, Ad2MoneyGrowsByExtPerLevel) {
    // The step grows by 50 with each level, so level n gives 100 + 50 * (1 + ... + n). Level 3 is
    // 100 + 50 * 6 = 400 and level 10 is 100 + 50 * 55 = 2850.
    const struct { int lv, coins; } cases[] = {{0, 100}, {1, 150}, {2, 250}, {3, 400}, {10, 2850}};
    for (const auto& c : cases) {
        user().SetAD2MONEY_LV(c.lv);
        EXPECT_EQ(user().AD2MONEY(), c.coins) << c.lv;
    }
    // Without base and ext in the configuration both count as 0.
    w.config->remove_config("AD2MONEY_BASE");
    w.config->remove_config("AD2MONEY_EXT");
    EXPECT_EQ(user().AD2MONEY(), 0);
}

TEST_F(UserData, NextUnlockCarWrapsAroundTheNotOwned) {
    w.setting->set_string("OWN_CARS", "[1,3]");
    // With 1 and 3 owned, the candidates are 2, 4 and 5, and the skip count picks one modulo 3:
    // skip 3 wraps to 2, and skip 7 leaves 1, which is 4. A negative skip gives the first
    // candidate.
    const struct { int skip, car; } cases[] = {{0, 2}, {1, 4}, {2, 5}, {3, 2}, {7, 4}, {-1, 2}};
    for (const auto& c : cases) EXPECT_EQ(user().GetNextUnlockCarId(c.skip), c.car) << c.skip;
    // With every car owned there is no candidate list to wrap around, and the result is car 1 for
    // either skip.
    w.setting->set_string("OWN_CARS", "[1,2,3,4,5]");
    EXPECT_EQ(user().GetNextUnlockCarId(0), 1);
    EXPECT_EQ(user().GetNextUnlockCarId(3), 1);
}

TEST_F(UserData, AddOwnCarAppendsSavesAndAnnounces) {
    game_test::TempFolder folder;
    ASSERT_TRUE(w.setting->open(folder.path()));
    // Opens a second store on the same folder, so it sees only what has reached the disk and not
    // the values held in memory. The result -1 means that the key is not in the file.
    auto saved_money = [&] {
        fw::SettingStore disk;
        disk.open(folder.path());
        return disk.get_int(Const::UserData::MONEY, -1);
    };
    user().SetMONEY(777);  // not saved by itself
    user().AddOwnCar(1);   // owned already
    user().AddOwnCar(42);  // not in the car table
    w.Frame();
    // Neither rejected add may trigger a save, and the unsaved money shows it: had one of them
    // saved, 777 would be on disk by now.
    EXPECT_EQ(saved_money(), -1);
    changes.clear();

    user().AddOwnCar(4);
    user().AddOwnCar(2);
    // New cars go to the end in the order they were added; the list is not sorted by id.
    EXPECT_EQ(user().GetOwnCars(), (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(saved_money(), 777);  // the add saved the whole store
    w.Frame();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].type, UserDataType::OWN_CARS);
    // The event names the list but carries no int on either side, so a listener has to call
    // GetOwnCars to learn the new content.
    EXPECT_EQ(changes[0].old_value, std::nullopt);
    EXPECT_EQ(changes[0].value, std::nullopt);
}

// A settled level and paid coins are saved at once, and the line after the save says what
// the file holds (the kill test trusts it); a store kept only in memory is not saved.
TEST_F(UserData, SaveProgressMakesProgressDurableAndSaysWhat) {
    {
        // The capture lives in its own scope so that its lines stay apart from those of the save
        // to the opened store further down.
        game_test::LogCapture log;
        user().SetMONEY(5);
        user().SaveProgress();  // the store was never opened: nothing to save, no error
        for (const auto& [level, line] : log.lines)
            EXPECT_NE(level, engine::LogLevel::Error) << line;
        EXPECT_FALSE(log.HasPrefix(engine::LogLevel::Info, "UserData saved"));
    }
    game_test::TempFolder folder;
    ASSERT_TRUE(w.setting->open(folder.path()));
    user().SetGAME_LEVEL(4);
    user().AddCompleteLevel(3, 2);
    user().AddCompleteLevel(10, 3);
    user().SetMONEY(420);
    game_test::LogCapture log;
    user().SaveProgress();
    // The levels are keyed by text, which puts "10" before "3" both in this line and in the file.
    EXPECT_TRUE(
        log.Has(engine::LogLevel::Info,
                R"(UserData saved: GAME_LEVEL=4 MONEY=420 COMPLETE_LEVELS={"10":3,"3":2})"));
    fw::SettingStore disk;
    ASSERT_TRUE(disk.open(folder.path()));
    EXPECT_EQ(disk.get_int(Const::UserData::GAME_LEVEL), 4);
    EXPECT_EQ(disk.get_int(Const::UserData::MONEY), 420);
    EXPECT_EQ(disk.get_string("COMPLETE_LEVELS"), R"({"10":3,"3":2})");
}

TEST_F(UserData, CompleteLevelsKeepTheBestInTextOrder) {
    // Level 3 gets its better result first and level 4 its better result second, so both orders
    // must end at 3 stars. A result of 0 stars is still recorded, as level 1 shows.
    user().AddCompleteLevel(3, 3);
    user().AddCompleteLevel(3, 2);
    user().AddCompleteLevel(4, 2);
    user().AddCompleteLevel(4, 3);
    user().AddCompleteLevel(10, 1);
    user().AddCompleteLevel(1, 0);
    auto levels = user().GetCompleteLevels();
    EXPECT_EQ(levels["3"], 3);
    EXPECT_EQ(levels["4"], 3);
    EXPECT_EQ(w.setting->get_string("COMPLETE_LEVELS"), R"({"1":0,"10":1,"3":3,"4":3})");
    levels["3"] = 0;  // a copy: the store is untouched
    EXPECT_EQ(user().GetCompleteLevels()["3"], 3);
}

TEST_F(UserData, DamagedListsKeepWhatCanBeRead) {
    // A run of digits far longer than any number, as a hand edit or a bad write may leave.
    const std::string digits(1'000'000, '7');
    // The starting car is put first even when the text lacks it, so [2,"x",99,2,5] gives 1, 2, 5.
    // An overlong number is dropped alone: in the third-last kind of damage, the 2 before it and
    // the 3 after it both survive.
    const struct {
        std::string stored;
        std::vector<int> kept;
    } cars[] = {
        {"[1,4", {1, 4}},                  // a cut-off write
        {"garbage", {1}},                  // nothing readable: the starting car
        {R"([2,"x",99,2,5])", {1, 2, 5}},  // unknown and repeated ids dropped
        {"{\"a\":3}", {1, 3}},             // not an array
        {"[2," + digits + ",3", {1, 2, 3}},
        {"[4,4294967299]", {1, 4}},  // beyond an int: dropped, not cut to 3
        {"[000000000003,-", {1, 3}},
    };
    for (const auto& c : cars) {
        game_test::LogCapture log;
        w.setting->set_string("OWN_CARS", c.stored);
        EXPECT_EQ(user().GetOwnCars(), c.kept) << c.stored.substr(0, 60);
        EXPECT_TRUE(
            log.HasPrefix(engine::LogLevel::Warning, "UserDataComponent: unreadable OWN_CARS"));
        // The first read puts repaired text into the store, so this one parses clean text and must
        // arrive at the same list.
        EXPECT_EQ(user().GetOwnCars(), c.kept) << c.stored.substr(0, 60) << " (repaired text)";
    }
    // Only complete pairs with a number that fits an int are kept. Keys stay text and have no such
    // limit, so a million digits survive as a key but not as a value. 4294967298 is 2^32 + 2 and
    // is dropped, not cut to 2.
    const struct {
        std::string stored;
        std::map<std::string, int> kept;
    } levels[] = {
        {R"({"1":3,"2":)", {{"1", 3}}},
        {"[]", {}},
        {R"({"4":4294967298,"6":1})", {{"6", 1}}},
        {"{\"" + digits + "\":2,\"7\":" + digits + ",\"8\" : 1", {{digits, 2}, {"8", 1}}},
        {R"({""":2,"3"""9":1,"2":)", {{"9", 1}}},
        {R"({"1":2,"2":"x","10":3})", {{"1", 2}, {"10", 3}}},
    };
    for (const auto& c : levels) {
        w.setting->set_string("COMPLETE_LEVELS", c.stored);
        EXPECT_EQ(user().GetCompleteLevels(), c.kept) << c.stored.substr(0, 60);
    }
    // Builds on the last case above, whose readable pairs are 1 and 10. The new text holds those
    // two and level 5, and the unreadable entry for level 2 is gone.
    user().AddCompleteLevel(5, 1);  // writes clean text again
    EXPECT_EQ(w.setting->get_string("COMPLETE_LEVELS"), R"({"1":2,"10":3,"5":1})");
    user().SetMONEY(10);  // the rest of the data is untouched
    EXPECT_EQ(user().MONEY(), 10);
}

TEST_F(UserData, CarColourByLevelAndCar) {
    w.AddTable<ColorTable>("\t1\t\t#FF0000\n\t2\t\t#00FF00\n\t3\t\t#0000FF\n\t4\t\t#FFFFFF\n");
    // The cases fit k = (lv - 1) * 2 + car, taken modulo the four rows. Level 2 with car 1 gives
    // 3, the last row; level 3 with car 1 gives 5, which wraps to 1. Level 0 with car 0 gives -2,
    // the negative case tested below.
    const struct {
        int lv, car;
        engine::Color color;
    } cases[] = {
        {1, 0, {1, 0, 0, 1}},  // row 0
        {2, 1, {1, 1, 1, 1}},  // row 3
        {3, 1, {0, 1, 0, 1}},  // k = 5 -> row 1
        {1, 1, {0, 1, 0, 1}},  // row 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(user().GetCarColor(c.lv, c.car), c.color) << c.lv << "," << c.car;
    // A negative index takes a random row of the palette.
    for (int i = 0; i < 20; ++i) {
        // The choice is random, so only membership in the palette can be checked; the repeats give
        // a stray colour more chances to show up.
        const engine::Color c = user().GetCarColor(0, 0);
        EXPECT_TRUE(c == engine::Color(1, 0, 0) || c == engine::Color(0, 1, 0) ||
                    c == engine::Color(0, 0, 1) || c == engine::Color(1, 1, 1));
    }
}

TEST_F(UserData, NewDayResetsTheDailyCounters) {
    const auto now = std::chrono::system_clock::now();
    // The clock is frozen at the moment the stored dates are derived from, so midnight passing
    // during the test cannot change the outcome.
    user().SetClock([now] { return now; });
    // Ends with a frame and a clear, so the event from setting the ad level is not mistaken for
    // one raised by InitUserSetting.
    auto set_counters = [&] {
        w.setting->set_int("UserData.SHOW_RATING_COUNT", 2);
        w.setting->set_int("UserData.FB_AD_COUNT", 3);
        w.setting->set_int("UserData.CLICK_FB_AD_COUNT", 4);
        user().SetAD2MONEY_LV(5);
        w.Frame();
        changes.clear();
    };

    set_counters();
    // One second past local midnight today is the same calendar day, however many hours ago that
    // was, so the counters must stay.
    w.setting->set_string("UserData.EXIT_TIME", LocalDateText(now, 0, "00:00:01"));
    EXPECT_FALSE(user().IsNewDay());
    user().InitUserSetting();
    w.Frame();
    EXPECT_EQ(w.setting->get_int("UserData.SHOW_RATING_COUNT"), 2);
    EXPECT_EQ(user().AD2MONEY_LV(), 5);
    EXPECT_TRUE(changes.empty());

    // The last second of yesterday counts as a new day even if the test runs just after midnight:
    // the calendar date decides, not 24 elapsed hours. The counters still hold their values from
    // the first half.
    w.setting->set_string("UserData.EXIT_TIME", LocalDateText(now, -1, "23:59:59"));
    EXPECT_TRUE(user().IsNewDay());
    user().InitUserSetting();
    w.Frame();
    EXPECT_EQ(w.setting->get_int("UserData.SHOW_RATING_COUNT"), 0);
    EXPECT_EQ(w.setting->get_int("UserData.FB_AD_COUNT"), 0);
    EXPECT_EQ(w.setting->get_int("UserData.CLICK_FB_AD_COUNT"), 0);
    EXPECT_EQ(user().AD2MONEY_LV(), 0);
    // Four counters are reset but only the ad level announces it; the other three change silently.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].type, UserDataType::AD2MONEY_LV);
}

TEST_F(UserData, ExitStepFiresAtOnceThenSavesTheTime) {
    game_test::TempFolder folder;
    ASSERT_TRUE(w.setting->open(folder.path()));
    const DateTime now = At(2025, 3, 4, 5);
    user().SetClock([now] { return now; });
    int exits = 0;
    std::string exit_time_seen;
    w.event->subscribe(ExitGameEventArgs::EventId, [&](fw::EventSender, const fw::GameEventArgs&) {
        ++exits;
        // Reads the exit time from inside the handler, which is how the test tells whether the
        // event or the write came first.
        exit_time_seen = UserDataComponent::FormatDateTime(user().EXIT_TIME());
    });
    game_test::LogCapture log;
    user().RunExitStep();
    EXPECT_EQ(exits, 1);  // delivered inside the call, no dispatch needed
    EXPECT_EQ(exit_time_seen, "2020-01-01 00:00:00");  // the event came before the write
    EXPECT_EQ(UserDataComponent::FormatDateTime(user().EXIT_TIME()), "2025-03-04 05:00:00");
    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "Exit Time:2025-03-04 05:00:00"));
    fw::SettingStore disk;
    disk.open(folder.path());
    EXPECT_EQ(disk.get_string(Const::UserData::EXIT_TIME), "2025-03-04 05:00:00");

    user().SetClock([] { return At(2025, 3, 4, 6); });
    // This step overwrites the stored 05:00 with 06:00. The interval is therefore 0 at 06:00 and
    // 60 minutes at 07:00; had the first time been kept, it would be 60 and 120.
    user().RunExitStep();  // a second pause without a resume
    EXPECT_EQ(exits, 2);
    EXPECT_DOUBLE_EQ(user().GetLastPlayInterval(), 0);
    user().SetClock([] { return At(2025, 3, 4, 7); });
    EXPECT_DOUBLE_EQ(user().GetLastPlayInterval(), 60);
}

TEST_F(UserData, ExitTimeTextRoundTripsAndRejectsOtherText) {
    // Sets hour, minute and second to 23:59:58 on the last day of a year, so each field is near
    // its upper end. Whole seconds are used because the text has no finer part.
    const DateTime t = At(2031, 12, 31, 23) + std::chrono::minutes(59) + std::chrono::seconds(58);
    DateTime back;
    ASSERT_TRUE(UserDataComponent::ParseDateTime(UserDataComponent::FormatDateTime(t), back));
    EXPECT_EQ(back, t);
    // Besides empty and free text, this covers a day the month lacks, hour 24, a T in place of the
    // space, and trailing text after a valid time. Each must be refused by the parser and make the
    // stored exit time read as its default.
    for (const char* bad : {"", "yesterday", "2024-02-30 00:00:00", "2024-01-01 24:00:00",
                            "2024-01-01T00:00:00", "2024-01-01 00:00:00 extra"}) {
        EXPECT_FALSE(UserDataComponent::ParseDateTime(bad, back)) << bad;
        w.setting->set_string("UserData.EXIT_TIME", bad);
        EXPECT_EQ(UserDataComponent::FormatDateTime(user().EXIT_TIME()), "2020-01-01 00:00:00")
            << bad;
    }
}

TEST_F(UserData, UserIdIsMadeOnceAsHex) {
    const std::string id = user().USER_ID();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(user().USER_ID(), id);
    // An id of blanks only counts as missing, so the next read makes a new one.
    w.setting->set_string("UserData.USER_ID", "   ");
    const std::string fresh = user().USER_ID();
    EXPECT_NE(fresh, id);
    EXPECT_EQ(fresh.size(), 32u);
}

TEST_F(UserData, RewardsAndInMemoryValues) {
    EXPECT_EQ(user().GetMultiReward(120, 3), 360);
    // The product, 6000000000, does not fit an int, so the reward stops at the largest int instead
    // of wrapping to a negative amount.
    EXPECT_EQ(user().GetMultiReward(2000000000, 3), std::numeric_limits<int>::max());
    EXPECT_EQ(user().GetIntValue("Level.Hits"), 0);
    user().SetIntValue("Level.Hits", 2);
    user().AddIntValue("Level.Hits", 3);
    EXPECT_EQ(user().GetIntValue("Level.Hits"), 5);
    EXPECT_FALSE(w.setting->has_setting("Level.Hits"));  // never saved
}

TEST(UserDataEvents, ClearResetsThePooledArguments) {
    UserDataChangedEventArgs e;
    // Every field is filled first, so the checks after Clear cannot pass merely because the object
    // was new.
    e.Fill(UserDataType::MONEY, 1, 2);
    EXPECT_EQ(e.Id(), UserDataChangedEventArgs::EventId);
    EXPECT_NE(UserDataChangedEventArgs::EventId, ExitGameEventArgs::EventId);
    e.Clear();
    EXPECT_EQ(static_cast<int>(e.Type()), 0);
    EXPECT_FALSE(e.OldValue().has_value());
    EXPECT_FALSE(e.Value().has_value());
}

// The store survives a restart of the program: a child process writes and exits, the test
// reads what it left behind from a fresh world.
TEST(UserDataRestart, ChildWritesPlayerData) {
    const char* folder = std::getenv("PP_USER_DATA_CHILD_FOLDER");
    // In an ordinary run the variable is unset and the test skips itself; without this guard, the
    // _Exit at its end would stop the whole test program.
    if (!folder) GTEST_SKIP() << "run by UserDataRestart.SurvivesAProgramRestart";
    GameWorld w;
    w.AddTable<CarTable>(game_test::Rows(1, 5, [](int id) { return game_test::CarRow(id); }));
    w.AddTable<LevelTable>(game_test::Rows(1, 20, game_test::LevelRow));
    ASSERT_TRUE(w.config->parse_config(game_test::kTestConfig));
    ASSERT_TRUE(w.setting->open(folder));
    w.user->SetMONEY(4321);
    w.user->SetGAME_LEVEL(12);
    w.user->AddCompleteLevel(11, 2);
    w.user->AddOwnCar(3);
    w.user->RunExitStep();
    // _Exit runs no destructors or exit handlers, so no late save can hide a missing one. A failed
    // ASSERT above returns before this line, and the child then ends with a nonzero status.
    std::_Exit(0);  // no orderly shutdown: only what was saved may survive
}

TEST(UserDataRestart, SurvivesAProgramRestart) {
    game_test::TempFolder folder;
    // The link is resolved here, in this process, because inside the command /proc/self would
    // refer to the shell's process instead.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The filter limits the child to the writing test. Without it the child would run this test
    // too and start further children.
    const std::string cmd =
        "PP_USER_DATA_CHILD_FOLDER='" + folder.path() + "' '" + self +
        "' --gtest_filter=UserDataRestart.ChildWritesPlayerData > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    // No level table is loaded in this world, and the stored level 12 must still be read back as
    // it is.
    GameWorld w;
    w.AddTable<CarTable>(game_test::Rows(1, 5, [](int id) { return game_test::CarRow(id); }));
    ASSERT_TRUE(w.config->parse_config(game_test::kTestConfig));
    ASSERT_TRUE(w.setting->open(folder.path()));
    EXPECT_EQ(w.user->MONEY(), 4321);
    EXPECT_EQ(w.user->GAME_LEVEL(), 12);
    EXPECT_EQ(w.user->GetCompleteLevels()["11"], 2);
    EXPECT_EQ(w.user->GetOwnCars(), (std::vector<int>{1, 3}));
    const double minutes = w.user->GetLastPlayInterval();  // the child's exit just now
    // Two processes use the real clock and the stored time has only whole seconds, so a window is
    // checked instead of an exact value; its upper end leaves room for a slow machine.
    EXPECT_GE(minutes, -1);
    EXPECT_LT(minutes, 5);
}
