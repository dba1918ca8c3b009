// The content check: every shipped table, the game configuration and the three
// dictionaries load through the game's own loaders without an error; every key the code
// and the templates look up is in every dictionary; the tables hold coherent values and
// name pictures that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/core/json_localization_helper.h"
#include "game/core/localization_keys.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/data/color_table.h"
#include "game/data/data_table_extension.h"
#include "game/data/level_table.h"
#include "game/data/ui_table.h"
#include "platform/json.h"
#include "test_support.h"

using namespace game;
using game_test::GameWorld;

namespace {

// The tables in the order the preload phase loads them.
const char* const kTables[] = {"UITable", "LevelTable", "CarTable", "ColorTable"};
const fw::Language kLanguages[] = {fw::Language::English, fw::Language::ChineseSimplified,
                                   fw::Language::ChineseTraditional};
// Every configuration name the game reads.
const char* const kConfigNames[] = {
    "DEFAULT_COINS",      "AD2MONEY_BASE",      "AD2MONEY_EXT",       "AD2MONEY_LV_MAX",
    "AD_REWARD_MULTI",    "UNLOCK_PROGRESS_LV", "UNLOCK_PROGRESS_AD", "SHOW_AD_INTERVAL",
    "FBAD_LIMIT_TRIGGER", "FBAD_LIMIT_RATIO",   "POLICY_ANDROID",     "FEEDBACK_EMAIL",
};

bool IsError(engine::LogLevel level) {
    return level == engine::LogLevel::Warning || level == engine::LogLevel::Error;
}

std::string Lines(const game_test::LogCapture& log) {
    std::string out;
    for (auto& [level, line] : log.lines)
        if (IsError(level)) out += line + "\n";
    return out;
}

// The shipped content loaded as the preload phase does: tables and configuration through
// the framework's load events, a dictionary through JsonLocalizationHelper.
class Content : public ::testing::Test {
  protected:
    void SetUp() override {
        w.localization->set_helper(std::make_unique<JsonLocalizationHelper>());
        Count<fw::LoadDataTableSuccessEventArgs>(successes);
        Count<fw::LoadDataTableFailureEventArgs>(failures);
        Count<fw::LoadConfigSuccessEventArgs>(successes);
        Count<fw::LoadConfigFailureEventArgs>(failures);
        Count<fw::LoadDictionarySuccessEventArgs>(successes);
        Count<fw::LoadDictionaryFailureEventArgs>(failures);
    }
    template <class Args>
    void Count(int& counter) {
        w.event->subscribe(Args::EventId,
                           [&counter](fw::EventSender, const fw::GameEventArgs&) { ++counter; });
    }
    // Runs frames until `expected` loads have reported (at most two seconds).
    void WaitFor(int expected) {
        for (int i = 0; i < 120 && successes + failures < expected; ++i) w.Frame();
    }
    void LoadTables() {
        for (const char* name : kTables) DataTableExtension::LoadDataTable(*w.tables, name, this);
        WaitFor(4);
    }
    template <class T>
    std::vector<const T*> Rows() const {
        const auto* table = w.tables->get_data_table<T>();
        return table ? table->get_all_rows() : std::vector<const T*>{};
    }

    GameWorld w;
    int successes = 0, failures = 0;
};

}  // namespace

TEST_F(Content, TablesAndConfigurationLoadWithoutAnError) {
    game_test::LogCapture log;
    LoadTables();
    w.config->load_config(UtilityExt::Path::GetConfigPath("GameConfig"), this);
    WaitFor(5);
    EXPECT_EQ(successes, 5);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Lines(log), "");
    for (const char* name : kConfigNames) EXPECT_TRUE(w.config->has_config(name)) << name;
    EXPECT_GE(w.config->get_float("FBAD_LIMIT_RATIO"), 0.f);
    EXPECT_LE(w.config->get_float("FBAD_LIMIT_RATIO"), 1.f);
    EXPECT_EQ(w.config->get_string("POLICY_ANDROID").rfind("https://", 0), 0u);
}

TEST_F(Content, EveryLookedUpKeyIsInEveryDictionary) {
    // Keys of localized labels in the shipped templates and scenes must be listed too.
    std::set<std::string> listed(LocalizationKeys::kCodeKeys.begin(),
                                 LocalizationKeys::kCodeKeys.end());
    listed.insert(LocalizationKeys::kLabelKeys.begin(), LocalizationKeys::kLabelKeys.end());
    std::function<void(const Json&, const std::string&)> scan = [&](const Json& j,
                                                                    const std::string& file) {
        if (j.is_object()) {
            const std::string type = j.value("type", "");
            const char* field = type == "LocalizationKey"        ? "key"
                                : type == "LocalizationTextMesh" ? "mKey"
                                                                 : nullptr;
            if (field && j.contains(field)) {
                EXPECT_TRUE(listed.count(j[field].get<std::string>()))
                    << file << " looks up '" << j[field].get<std::string>()
                    << "', which localization_keys.h does not list";
            }
        }
        if (j.is_structured())
            for (const Json& child : j) scan(child, file);
    };
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(PP_SOURCE_DIR "/assets/MainGame")) {
        if (entry.path().extension() != ".json" ||
            entry.path().parent_path().filename() == "Language")
            continue;
        std::ifstream in(entry.path());
        const Json j = Json::parse(in, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << entry.path();
        scan(j, entry.path().string());
    }

    std::set<std::string> englishKeys;
    for (fw::Language language : kLanguages) {
        const std::string name = fw::language_name(language);
        GameWorld lw;
        lw.localization->set_helper(std::make_unique<JsonLocalizationHelper>());
        int loaded = 0, failed = 0;
        lw.event->subscribe(fw::LoadDictionarySuccessEventArgs::EventId,
                            [&](fw::EventSender, const fw::GameEventArgs&) { ++loaded; });
        lw.event->subscribe(fw::LoadDictionaryFailureEventArgs::EventId,
                            [&](fw::EventSender, const fw::GameEventArgs&) { ++failed; });
        game_test::LogCapture log;
        lw.localization->load_dictionary(UtilityExt::Path::GetLanguagePath(name), this);
        for (int i = 0; i < 120 && loaded + failed == 0; ++i) lw.Frame();
        ASSERT_EQ(loaded, 1) << name;
        EXPECT_EQ(Lines(log), "") << name;
        for (const std::string& key : listed)
            EXPECT_NE(lw.localization->find_raw_string(key), nullptr)
                << name << " lacks the key '" << key << "'";

        // The three dictionaries carry the same keys, and the Chinese ones translate them.
        std::ifstream in(PP_SOURCE_DIR "/assets/MainGame/Language/" + name + ".json");
        const Json dictionary = Json::parse(in);
        std::set<std::string> keys;
        for (auto& [key, text] : dictionary.items()) {
            keys.insert(key);
            const std::string translation = text.get<std::string>();
            const bool chinese = std::any_of(translation.begin(), translation.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0x80;
            });
            if (language != fw::Language::English) {
                EXPECT_TRUE(chinese) << name << " leaves '" << key << "' untranslated";
            }
        }
        if (language == fw::Language::English) {
            englishKeys = keys;
        } else {
            EXPECT_EQ(keys, englishKeys) << name;
        }
    }
}

TEST_F(Content, TablesHoldCoherentRows) {
    LoadTables();
    ASSERT_EQ(failures, 0);

    const auto forms = Rows<UITable>();
    ASSERT_EQ(forms.size(), 11u);
    for (size_t i = 0; i < forms.size(); ++i) {
        EXPECT_EQ(forms[i]->Id(), static_cast<int>(i) + 1);
        const std::string& group = forms[i]->UIGroup();
        EXPECT_TRUE(group == "UIForm" || group == "Dialog" || group == "Tips") << group;
        EXPECT_FALSE(forms[i]->UITemplate().empty());
    }

    const auto levels = Rows<LevelTable>();
    ASSERT_GE(levels.size(), 20u);
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelTable& row = *levels[i];
        EXPECT_EQ(row.Id(), static_cast<int>(i) + 1) << "level ids are contiguous";
        const glm::ivec3 s = row.StarLimit();
        EXPECT_TRUE(0 < s.x && s.x < s.y && s.y < s.z) << "level " << row.Id();
        if (i > 0) {
            EXPECT_GT(row.MaxBonus(), levels[i - 1]->MaxBonus()) << "level " << row.Id();
            EXPECT_GE(s.z, levels[i - 1]->StarLimit().z) << "level " << row.Id();
        }
    }

    const auto cars = Rows<CarTable>();
    ASSERT_GE(cars.size(), 10u);
    EXPECT_EQ(cars[0]->PriceNum(), 0) << "the first car is free";
    std::set<int> shopOrders;
    for (size_t i = 0; i < cars.size(); ++i) {
        const CarTable& car = *cars[i];
        EXPECT_EQ(car.Id(), static_cast<int>(i) + 1) << "car ids are contiguous";
        if (i > 0) {
            EXPECT_GT(car.PriceNum(), cars[i - 1]->PriceNum()) << "car " << car.Id();
        }
        EXPECT_TRUE(shopOrders.insert(car.ShopOrder()).second) << "car " << car.Id();
        EXPECT_GT(car.Hp(), 0);
        EXPECT_GT(car.Mass(), 0);
        EXPECT_GT(car.MaxSpeed(), 0);
        // The joystick picture is a texture asset; its name carries the extension.
        const std::string steer = UtilityExt::Path::GetTexturePath(car.SteerTex());
        EXPECT_TRUE(w.assets.exists(steer)) << "car " << car.Id() << ": no picture " << steer;
    }
    // Handling differs from car to car.
    std::set<std::tuple<float, float, float>> handling;
    for (const CarTable* car : cars)
        handling.insert({car->MaxSteerAngle(), car->MotorPower(), car->BrakePower()});
    EXPECT_EQ(handling.size(), cars.size());

    const auto colors = Rows<ColorTable>();
    ASSERT_GE(colors.size(), 8u);
    for (const ColorTable* row : colors) {
        engine::Color c;
        EXPECT_TRUE(engine::parse_html_color(row->ColorHex(), c)) << row->ColorHex();
    }
}
