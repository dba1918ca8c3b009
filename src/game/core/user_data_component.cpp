/*
 * Reads and writes the player's progress in the settings store and announces changes. A typical
 * setter limits the value by the configuration or a data table, reads the old value through its
 * getter, and passes both to WriteWithEvent, which stores first and then queues the event. Owned
 * cars and completed levels are each kept as one JSON text, so a change parses, edits and rewrites
 * the whole text. Writing a value does not put it on disk: that happens in Save, reached from
 * SetEXIT_TIME, AddOwnCar and SaveProgress. Managers are fetched through GF at each use and may be
 * absent.
 */
#include "game/core/user_data_component.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string_view>

#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/user_data_events.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/data/color_table.h"
#include "game/data/level_table.h"
#include "game/ui/ui_extension.h"
#include "platform/json.h"

namespace game {

namespace {

// Settings keys that Const::UserData does not declare.
constexpr std::string_view kAd2MoneyLv = "AD2MONEY_LV";
constexpr std::string_view kSkipUnlockCar = "SKIP_UNLOCK_CAR";
constexpr std::string_view kUnlockProgress = "UNLOCK_PROGRESS";
constexpr std::string_view kOwnCars = "OWN_CARS";
constexpr std::string_view kCompleteLevels = "COMPLETE_LEVELS";
constexpr std::string_view kFbAdCount = "UserData.FB_AD_COUNT";
constexpr std::string_view kClickFbAdCount = "UserData.CLICK_FB_AD_COUNT";

using DateTime = UserDataComponent::DateTime;

// 2020-01-01 00:00:00, the exit time of a player who never left.
constexpr DateTime kNoExitTime =
    std::chrono::sys_days{std::chrono::year{2020} / 1 / 1} + std::chrono::seconds{0};

// Empty text counts as blank too, since all_of is true over no characters. The cast matters
// because isspace is undefined for negative char values.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

int Saturate(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// Services ---------------------------------------------------------------------------

fw::SettingComponent* UserDataComponent::Setting() const {
    auto* s = GF::Setting();
    if (!s) engine::log_warning("UserDataComponent: no settings store; player data is not kept.");
    return s;
}

fw::ConfigComponent* UserDataComponent::Config() const {
    return GF::Config();
}

// An empty table is reported as missing, so a caller holding a non-null result can use the
// smallest and largest rows, or divide by the count, without another check.
template <class T>
const fw::DataTable<T>* UserDataComponent::Table() const {
    auto* tables = GF::DataTable();
    const fw::DataTable<T>* table = tables ? tables->get_data_table<T>() : nullptr;
    if (!table || table->count() == 0)
        engine::log_warning(engine::format_message(
            "UserDataComponent: the table '{0}' is not loaded.", {fw::short_type_name(typeid(T))}));
    return table && table->count() ? table : nullptr;
}

int UserDataComponent::ReadInt(std::string_view key, int fallback) const {
    auto* s = Setting();
    return s ? s->get_int(key, fallback) : fallback;
}

void UserDataComponent::Fire(UserDataType type, std::any old_value, std::any new_value) {
    auto* events = GF::Event();
    if (!events) return;
    auto args = events->acquire<UserDataChangedEventArgs>();
    args->Fill(type, std::move(old_value), std::move(new_value));
    events->fire(this, std::move(args));
}

// Callers pass the getter's result as old_value, so it is read before the store is overwritten.
// The event is fired even when there is no settings store to write to.
void UserDataComponent::WriteWithEvent(std::string_view key, int old_value, int new_value,
                                       UserDataType type) {
    if (auto* s = Setting()) s->set_int(std::string(key), new_value);
    Fire(type, old_value, new_value);
}

// Properties -------------------------------------------------------------------------

std::string UserDataComponent::USER_ID() {
    auto* s = Setting();
    std::string id = s ? s->get_string(Const::UserData::USER_ID) : "";
    if (!IsBlank(id)) return id;
    // Two 64-bit draws printed as 16 hex digits each make the 32-digit id, and the 33rd char of
    // the buffer holds the terminator. Without a settings store nothing keeps the id, so each call
    // makes a new one.
    std::random_device rd;
    std::mt19937_64 gen((uint64_t(rd()) << 32) ^ rd());
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(gen()),
                  static_cast<unsigned long long>(gen()));
    id = buf;
    if (s) s->set_string(std::string(Const::UserData::USER_ID), id);
    return id;
}

int UserDataComponent::MONEY() const {
    auto* s = Setting();
    // Testing for the key separates a stored 0 from no entry; otherwise a player who spent every
    // coin would be given the default coins again.
    if (s && s->has_setting(Const::UserData::MONEY)) return s->get_int(Const::UserData::MONEY);
    auto* config = Config();
    return config ? config->get_int("DEFAULT_COINS") : 0;
}

void UserDataComponent::SetMONEY(int value) {
    WriteWithEvent(Const::UserData::MONEY, MONEY(), std::max(0, value), UserDataType::MONEY);
}

int UserDataComponent::AD2MONEY_LV() const {
    return ReadInt(kAd2MoneyLv, 0);
}

void UserDataComponent::SetAD2MONEY_LV(int value) {
    auto* config = Config();
    const int max = config ? config->get_int("AD2MONEY_LV_MAX") : 0;
    // The inner max keeps the upper bound from falling below 0, because std::clamp is undefined
    // when its bounds are reversed. Without a configuration the only level that can be stored is
    // 0.
    WriteWithEvent(kAd2MoneyLv, AD2MONEY_LV(), std::clamp(value, 0, std::max(0, max)),
                   UserDataType::AD2MONEY_LV);
}

int UserDataComponent::AD2MONEY() const {
    auto* config = Config();
    const int base = config ? config->get_int("AD2MONEY_BASE", 0) : 0;
    const int ext = config ? config->get_int("AD2MONEY_EXT", 0) : 0;
    const int64_t lv = AD2MONEY_LV();
    // Twice the summed extra, halved on the next line. With base 100, ext 10 and level 3 this is
    // 10 * 4 * 3 = 120, and the reward is 100 + 60 = 160.
    const auto p = static_cast<int32_t>(static_cast<uint32_t>(int64_t{ext} * (lv + 1) * lv));
    return UtilityExt::Valuer::RoundToInt(static_cast<float>(base) + static_cast<float>(p) * 0.5f);
}

int UserDataComponent::GAME_LEVEL() const {
    const int stored = ReadInt(Const::UserData::GAME_LEVEL, 1);
    // Before the preload there is no table to check against: the stored value stands.
    auto* tables = GF::DataTable();
    // Looked up directly rather than through Table, which would log a warning at each read made
    // before the table is loaded.
    const auto* levels = tables ? tables->get_data_table<LevelTable>() : nullptr;
    if (!levels || levels->count() == 0 || levels->has_row(stored)) return stored;
    // A level the table lacks (a shortened table after an update, a hand edit) would leave
    // the menu with nothing to show: play the nearest level, the later one on a tie so that
    // a win moves on. The stored value stays until the next level is set.
    int nearest = levels->min_id_row()->Id();
    for (const LevelTable* row : levels->get_all_rows()) {
        // Distances are taken in 64 bits so that ids far apart cannot overflow. With stored level
        // 6 and neighbouring rows 4 and 8, both distances are 2 and level 8 wins.
        const int64_t d = std::abs(int64_t{row->Id()} - stored);
        const int64_t best = std::abs(int64_t{nearest} - stored);
        if (d < best || (d == best && row->Id() > nearest)) nearest = row->Id();
    }
    // This getter runs at each access, so the last value warned about is remembered to keep the
    // log from filling up.
    if (mUnknownLevelLogged != stored) {
        mUnknownLevelLogged = stored;
        engine::log_warning(engine::format_message(
            "UserDataComponent: GAME_LEVEL {0} has no row in the level table; level {1} is "
            "played instead.",
            {std::to_string(stored), std::to_string(nearest)}));
    }
    return nearest;
}

void UserDataComponent::SetGAME_LEVEL(int value) {
    // The clamp checks only the ends of the table. With rows 1, 2 and 5, a value of 9 is stored as
    // 5, while 3 is stored as it is and then read back by GAME_LEVEL as 2.
    if (const auto* levels = Table<LevelTable>())
        value = std::clamp(value, levels->min_id_row()->Id(), levels->max_id_row()->Id());
    WriteWithEvent(Const::UserData::GAME_LEVEL, GAME_LEVEL(), value, UserDataType::GAME_LEVEL);
}

int UserDataComponent::SKIP_UNLOCK_CAR() const {
    return ReadInt(kSkipUnlockCar, 0);
}

void UserDataComponent::SetSKIP_UNLOCK_CAR(int value) {
    if (auto* s = Setting()) s->set_int(std::string(kSkipUnlockCar), value);
}

int UserDataComponent::CAR_SKIN_ID() const {
    return ReadInt(Const::UserData::CAR_SKIN_ID, 1);
}

void UserDataComponent::SetCAR_SKIN_ID(int value) {
    if (const auto* cars = Table<CarTable>())
        value = std::clamp(value, cars->min_id_row()->Id(), cars->max_id_row()->Id());
    WriteWithEvent(Const::UserData::CAR_SKIN_ID, CAR_SKIN_ID(), value, UserDataType::CAR_SKIN_ID);
}

void UserDataComponent::SetTestDriveCarId(int carId) {
    const auto* cars = Table<CarTable>();
    // Without a loaded car table no id can be confirmed, so that case ends the test drive too.
    mTestDriveCarId = cars && cars->has_row(carId) ? carId : 0;
}

int UserDataComponent::DrivenCarId() const {
    return mTestDriveCarId != 0 ? mTestDriveCarId : CAR_SKIN_ID();
}

int UserDataComponent::UNLOCK_PROGRESS() const {
    return ReadInt(kUnlockProgress, 0);
}

void UserDataComponent::SetUNLOCK_PROGRESS(int value) {
    WriteWithEvent(kUnlockProgress, UNLOCK_PROGRESS(), std::clamp(value, 0, 100),
                   UserDataType::UNLOCK_PROGRESS);
}

UserDataComponent::DateTime UserDataComponent::EXIT_TIME() const {
    auto* s = Setting();
    DateTime t;
    if (s && ParseDateTime(s->get_string(Const::UserData::EXIT_TIME), t)) return t;
    return kNoExitTime;
}

void UserDataComponent::SetEXIT_TIME(DateTime value) {
    auto* s = Setting();
    if (!s) return;
    s->set_string(std::string(Const::UserData::EXIT_TIME), FormatDateTime(value));
    Save(*s);
}

void UserDataComponent::SaveProgress() {
    fw::SettingComponent* s = Setting();
    if (s && s->store().is_open()) Save(*s);
}

void UserDataComponent::Save(fw::SettingComponent& s) {
    if (!s.save()) return;
    // Raw stored values, with the readers' defaults for absent keys and no clamping: what
    // is on disk now.
    engine::log_info(
        engine::format_message("UserData saved: GAME_LEVEL={0} MONEY={1} COMPLETE_LEVELS={2}",
                               {std::to_string(s.get_int(Const::UserData::GAME_LEVEL, 1)),
                                std::to_string(s.get_int(Const::UserData::MONEY, 0)),
                                s.get_string(kCompleteLevels, "{}")}));
}

// Cars and levels --------------------------------------------------------------------

int UserDataComponent::GetNextUnlockCarId(int skipCount) const {
    const auto* cars = Table<CarTable>();
    if (!cars) return 1;
    const std::vector<int> owned = GetOwnCars();
    const int remaining = static_cast<int>(cars->count()) - static_cast<int>(owned.size());
    // Leaving here also keeps the modulo below from dividing by zero.
    if (remaining <= 0) return 1;
    // With table ids 1 to 5 and cars 1 and 3 owned, three cars remain: 2, 4 and 5. A skipCount of
    // 4 wraps to position 1, so car 4 is offered.
    const int n = skipCount < 0 ? 0 : skipCount % remaining;
    int position = 0, last = 1;
    for (const CarTable* row : cars->get_all_rows()) {
        last = row->Id();
        if (std::find(owned.begin(), owned.end(), row->Id()) != owned.end()) continue;
        if (position++ == n) return row->Id();
    }
    return last;
}

std::vector<int> UserDataComponent::GetOwnCars() const {
    auto* s = Setting();
    const std::string text = s ? s->get_string(kOwnCars) : "";
    const auto* cars = Table<CarTable>();
    const int first = cars ? cars->min_id_row()->Id() : 1;
    // The first read writes the starting car to the store even though the method is const. It does
    // not save, so the entry reaches the disk with the next save.
    if (IsBlank(text)) {
        const std::vector<int> ids = {first};
        if (s) s->set_string(std::string(kOwnCars), Json(ids).dump());
        return ids;
    }
    bool damaged = false;
    std::vector<int> ids = ParseOwnCars(text, damaged);
    if (damaged) {
        // Keep what can be read: ids of the car table, once each, the starting car always.
        std::vector<int> kept;
        // Without a car table the ids cannot be checked, so they are kept rather than thrown away.
        // With table ids 1 to 5, parsed ids 3, 3 and 99 leave only 3, and the step below puts car
        // 1 in front.
        for (int id : ids)
            if ((!cars || cars->has_row(id)) &&
                std::find(kept.begin(), kept.end(), id) == kept.end())
                kept.push_back(id);
        if (std::find(kept.begin(), kept.end(), first) == kept.end())
            kept.insert(kept.begin(), first);
        engine::log_warning(engine::format_message(
            "UserDataComponent: unreadable OWN_CARS '{0}', kept {1}.", {text, Json(kept).dump()}));
        // Storing the repaired list lets later reads start from it instead of from the damaged
        // text.
        if (s) s->set_string(std::string(kOwnCars), Json(kept).dump());
        ids = std::move(kept);
    }
    return ids;
}

void UserDataComponent::AddOwnCar(int carId) {
    const auto* cars = Table<CarTable>();
    if (!cars || !cars->has_row(carId)) return;
    std::vector<int> ids = GetOwnCars();
    if (std::find(ids.begin(), ids.end(), carId) != ids.end()) return;
    ids.push_back(carId);
    auto* s = Setting();
    // Without a store the car cannot be kept, so no event is fired either; listeners would find
    // the list unchanged.
    if (!s) return;
    s->set_string(std::string(kOwnCars), Json(ids).dump());
    Save(*s);
    // The event carries no values, so a listener has to read the new list with GetOwnCars. Firing
    // comes last, after the list is stored.
    Fire(UserDataType::OWN_CARS, {}, {});
}

void UserDataComponent::AddCompleteLevel(int lvId, int starNum) {
    std::map<std::string, int> levels = GetCompleteLevels();
    const std::string key = std::to_string(lvId);
    auto it = levels.find(key);
    // Only an existing entry can end the call here, so a first completion with 0 stars is still
    // recorded. With 2 stars stored, a result of 1 or 2 changes nothing and 3 replaces it.
    if (it != levels.end() && it->second >= starNum) return;
    levels[key] = starNum;
    if (auto* s = Setting()) s->set_string(std::string(kCompleteLevels), Json(levels).dump());
}

std::map<std::string, int> UserDataComponent::GetCompleteLevels() const {
    auto* s = Setting();
    const std::string text = s ? s->get_string(kCompleteLevels) : "";
    if (IsBlank(text)) return {};
    bool damaged = false;
    std::map<std::string, int> levels = ParseCompleteLevels(text, damaged);
    // Unlike GetOwnCars, this does not write the readable part back. The damaged text stays, and
    // the warning repeats at each read, until AddCompleteLevel stores a new result.
    if (damaged)
        engine::log_warning(
            engine::format_message("UserDataComponent: unreadable COMPLETE_LEVELS '{0}', kept {1}.",
                                   {text, Json(levels).dump()}));
    return levels;
}

int UserDataComponent::GetMultiReward(int coinsNum, int multi) const {
    // Multiplying in 64 bits keeps the product exact until it is limited: 2000000000 * 3 gives
    // 2147483647 instead of overflowing.
    return Saturate(int64_t{coinsNum} * multi);
}

// Time and the daily reset -------------------------------------------------------------

double UserDataComponent::GetLastPlayInterval() const {
    auto* s = Setting();
    // Tested first because EXIT_TIME falls back to 2020-01-01, which would count as years of
    // absence for a player who has never left.
    if (!s || !s->has_setting(Const::UserData::EXIT_TIME)) return 0;
    const auto since = Now() - EXIT_TIME();
    // The ratio of 60 seconds makes the unit minutes, and double keeps the fraction: 90 seconds
    // gives 1.5.
    return std::chrono::duration<double, std::ratio<60>>(since).count();
}

bool UserDataComponent::IsNewDay() const {
    const std::time_t now = Clock::to_time_t(Now());
    std::tm local{};
    localtime_r(&now, &local);
    // The tm fields count years from 1900 and months from 0, so 124 and 2 stand for March 2024.
    const std::chrono::year_month_day today{
        std::chrono::year{local.tm_year + 1900},
        std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
        std::chrono::day(static_cast<unsigned>(local.tm_mday))};
    const std::chrono::year_month_day exit{std::chrono::floor<std::chrono::days>(EXIT_TIME())};
    // Any difference counts, so a clock set back to an earlier date also starts a new day.
    return today != exit;
}

void UserDataComponent::InitUserSetting() {
    // The exit time is not updated here, so a second call before the next exit step would reset
    // everything again. The call also has to come before that step, which overwrites the date
    // compared here.
    if (!IsNewDay()) return;
    if (auto* s = Setting()) {
        s->set_int(std::string(Const::UserData::SHOW_RATING_COUNT), 0);
        s->set_int(std::string(kFbAdCount), 0);
        s->set_int(std::string(kClickFbAdCount), 0);
    }
    // Goes through the setter, unlike the counters above, so that listeners learn of the change.
    SetAD2MONEY_LV(0);
}

void UserDataComponent::CheckAndShowRating(float ratio) {
    fw::SettingComponent* s = Setting();
    auto* ui = GF::UI();
    if (!s || !ui) return;
    // A dialog whose template is still loading counts as open: a second prompt in the same
    // moment would raise the counter without showing anything.
    if (UIExtension::HasUIForm(*ui, UIViews::StarRateDialog) ||
        UIExtension::IsLoadingUIForm(*ui, UIViews::StarRateDialog) ||
        s->get_bool(RATED_FIVE, false))
        return;
    const std::string countKey(Const::UserData::SHOW_RATING_COUNT);
    const int count = s->get_int(countKey, 0);
    // Counts 0 to 3 pass, which makes four prompts.
    if (count > 3) return;
    // A ratio of 1 passes whatever is drawn, and 0.3 passes about three times in ten. The counter
    // is raised only after this test, so a failed draw uses up none of the day's prompts.
    if (std::uniform_real_distribution<float>(0, 1)(rng_) > ratio) return;
    s->set_int(countKey, count + 1);
    UIExtension::ShowDialog(*ui, UIViews::StarRateDialog);
}

void UserDataComponent::RunExitStep() {
    // Handlers run inside this call, before the save below, so the settings they write are covered
    // by that same save.
    if (auto* events = GF::Event()) events->fire_now(this, events->acquire<ExitGameEventArgs>());
    // DateTime holds whole seconds, so the clock's finer part is dropped first. The store and the
    // log then show the same text.
    const DateTime now = std::chrono::floor<std::chrono::seconds>(Now());
    SetEXIT_TIME(now);
    engine::log_info(engine::format_message("Exit Time:{0}", {FormatDateTime(now)}));
}

// In-memory values and colours ---------------------------------------------------------

void UserDataComponent::SetIntValue(std::string_view key, int value) {
    if (auto* tree = GF::DataNode()) tree->set_data<int>(key, value);
}

void UserDataComponent::AddIntValue(std::string_view key, int num) {
    SetIntValue(key, num + GetIntValue(key));
}

int UserDataComponent::GetIntValue(std::string_view key) const {
    auto* tree = GF::DataNode();
    if (!tree) return 0;
    // A node that holds no int reads as 0, which lets AddIntValue start counting on a new key.
    return tree->get_or_add_node(key).get_data<int>().value_or(0);
}

engine::Color UserDataComponent::GetCarColor(int lvId, int carId) {
    engine::Color color = engine::Color::white();
    const auto* colors = Table<ColorTable>();
    if (!colors) return color;
    // Each level moves the choice on by two rows and each car id by one. Level 3 with car 2 gives
    // 2 + 6 - 2 = 6, which in a table of 5 rows is row 1.
    const int64_t k = int64_t{carId} + int64_t{lvId} * 2 - 2;
    const auto count = static_cast<int64_t>(colors->count());
    // The sign is tested before the modulo because % keeps the sign of a negative k, and the cast
    // to size_t would turn that into a huge index.
    if (k >= 0 &&
        engine::parse_html_color(colors->row_at(static_cast<size_t>(k % count))->ColorHex(), color))
        return color;
    // Both ends of the range are included, hence count - 1. Table returns no empty table, so the
    // subtraction cannot wrap around.
    std::uniform_int_distribution<size_t> pick(0, colors->count() - 1);
    engine::parse_html_color(colors->row_at(pick(rng_))->ColorHex(), color);
    return color;
}

}  // namespace game
