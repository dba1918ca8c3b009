/*
 * Checks how tab-separated config text becomes named values, and how those values are read back as
 * int, float, bool or string. Most tests hand text straight to parse_config, while the last one
 * goes through load_config, the in-memory assets and the event component. A load either adds its
 * entries as a whole or leaves the earlier ones as they were. Values stay text until a getter asks
 * for them, so format errors show up at parse time and conversion errors at read time.
 */
#include "framework/core/config.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "test_support.h"

namespace {

using engine::LogLevel;

// The members depend on their order: the component references come from root, and root comes from
// world. The world is given a pointer to assets, so assets is declared first and is destroyed
// after it.
class ConfigTest : public ::testing::Test {
protected:
    ConfigTest() { world.set_assets(&assets); }
    fwtest::MemoryAssets assets;
    engine::World world;
    engine::Node& root = world.create_node("GameFramework");
    fw::EventComponent& events = root.add_component<fw::EventComponent>();
    fw::ConfigComponent& config = root.add_component<fw::ConfigComponent>();
};

TEST_F(ConfigTest, ReadsTheFourColumnFormat) {
    struct Case {
        const char* what;
        std::string text;
    };
    // The three texts differ in line breaks, comments and the type column but must give the same
    // two entries. The leading tab makes column 0 empty: "\tDEFAULT_COINS\tint\t500" splits into
    // "", "DEFAULT_COINS", "int", "500". In the last text the byte-order mark has to be dropped
    // before the test for '#', or the header would count as a row with two columns.
    const std::vector<Case> cases = {
        {"LF with a final break", "#\tName\tType\tValue\n\tDEFAULT_COINS\tint\t500\n\tPOLICY_ANDROID\tstring\thttps://x.test/p a\n"},
        {"CR LF, comments between and after", "#\theader\n\tDEFAULT_COINS\tint\t500\r\n# note\r\n\tPOLICY_ANDROID\tstring\thttps://x.test/p a\r\n#end"},
        {"CR only, no final break, byte-order mark", "\xEF\xBB\xBF#\th\r\tDEFAULT_COINS\tint\t500\r\tPOLICY_ANDROID\ts\thttps://x.test/p a"},
    };
    for (const Case& c : cases) {
        // Without this, the names of the previous case would count as duplicates and fail the next
        // parse.
        config.remove_all_configs();
        ASSERT_TRUE(config.parse_config(c.text)) << c.what;
        EXPECT_EQ(config.count(), 2u) << c.what;
        EXPECT_EQ(config.get_int("DEFAULT_COINS"), 500) << c.what;
        // The value text is kept as written, spaces included.
        EXPECT_EQ(config.get_string("POLICY_ANDROID"), "https://x.test/p a") << c.what;
    }
}

TEST_F(ConfigTest, ColumnsZeroAndTwoAreIgnoredAndNothingIsUnquoted) {
    // The line does not begin with '#', so it is a row: the name comes from column 1 and the value
    // from column 3, with its quotes kept.
    ASSERT_TRUE(config.parse_config("anything\tNAME\tnote\t\"quoted\"\n"));
    EXPECT_EQ(config.get_string("NAME"), "\"quoted\"");
}

TEST_F(ConfigTest, BadTextsFailTheWholeLoadWithTheirWarning) {
    struct Case {
        std::string text;
        std::string warning;
    };
    // The texts have, in turn, three columns, five columns, an empty line between rows, an empty
    // name and a repeated name. In the fourth, "\t\tint\t2" still splits into four columns, so it
    // passes the column check and fails on the name. Where a good line for A comes first, the
    // later count of 0 shows that it was taken back.
    const std::vector<Case> cases = {
        {"\tA\tint\t1\n\tB\tint\n",
         "Can not parse config line string '\tB\tint' which column count is invalid."},
        {"\tA\tint\t1\textra\n",
         "Can not parse config line string '\tA\tint\t1\textra' which column count is invalid."},
        {"\tA\tint\t1\n\n\tB\tint\t2\n",
         "Can not parse config line string '' which column count is invalid."},
        {"\tA\tint\t1\n\t\tint\t2\n",
         "Can not add config with config name '' which may be invalid or duplicate."},
        {"\tA\tint\t1\n\tA\tint\t2\n",
         "Can not add config with config name 'A' which may be invalid or duplicate."},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps a warning of an earlier case from satisfying this one.
        fwtest::LogCapture log;
        config.remove_all_configs();
        EXPECT_FALSE(config.parse_config(c.text)) << c.warning;
        EXPECT_TRUE(log.has(LogLevel::Warning, c.warning)) << c.warning;
        EXPECT_EQ(config.count(), 0u) << "a failed load keeps nothing: " << c.warning;
    }
}

TEST_F(ConfigTest, ANameFromAnEarlierLoadCountsAsDuplicate) {
    ASSERT_TRUE(config.parse_config("\tA\tint\t1\n"));
    fwtest::LogCapture log;
    // B is read before the clash on A is found, so the failure has to undo B while A keeps the 1
    // of the first load.
    EXPECT_FALSE(config.parse_config("\tB\tint\t2\n\tA\tint\t3\n"));
    EXPECT_TRUE(log.has(LogLevel::Warning,
                        "Can not add config with config name 'A' which may be invalid or duplicate."));
    EXPECT_EQ(config.get_int("A"), 1);
    EXPECT_FALSE(config.has_config("B"));
}

TEST_F(ConfigTest, TypedReads) {
    ASSERT_TRUE(config.parse_config(
        "\tI\tint\t-42\n\tF\tfloat\t2.5\n\tB1\tbool\tTrue\n\tB2\tbool\tfalse\n\tS\tstring\ttext\n"
        "\tSP\tint\t 7 \n\tE\tfloat\t1e3\n"));
    EXPECT_EQ(config.get_int("I"), -42);
    EXPECT_FLOAT_EQ(config.get_float("F"), 2.5f);
    EXPECT_FLOAT_EQ(config.get_float("I"), -42.f);  // an int text reads as a float too
    EXPECT_TRUE(config.get_bool("B1"));
    EXPECT_FALSE(config.get_bool("B2"));
    EXPECT_EQ(config.get_string("S"), "text");
    EXPECT_EQ(config.get_int("SP"), 7);
    EXPECT_FLOAT_EQ(config.get_float("E"), 1000.f);
}

TEST_F(ConfigTest, MissingNamesReportAnErrorAndGiveNeutralValues) {
    fwtest::LogCapture log;
    EXPECT_EQ(config.get_int("DEFAULT_COINS"), 0);
    EXPECT_EQ(config.get_float("SHOW_AD_INTERVAL"), 0.f);
    EXPECT_FALSE(config.get_bool("FLAG"));
    EXPECT_EQ(config.get_string("POLICY_ANDROID"), "");
    EXPECT_TRUE(log.has(LogLevel::Error, "Config name 'DEFAULT_COINS' is not exist."));
    EXPECT_TRUE(log.has(LogLevel::Error, "Config name 'POLICY_ANDROID' is not exist."));
    // One error for each of the four reads above, whatever type was asked for.
    EXPECT_EQ(log.count(LogLevel::Error), 4u);

    log.clear();  // the forms with a fallback stay silent
    // The fallback 0 equals the neutral value, so only the empty log tells this form from the one
    // without a fallback.
    EXPECT_EQ(config.get_int("AD2MONEY_BASE", 0), 0);
    EXPECT_EQ(config.get_string("X", "fb"), "fb");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ConfigTest, UnconvertibleValuesWarnAndGiveNeutralValues) {
    // Parsing succeeds because values are not converted here. "12abc" must not be read as 12, and
    // 99999999999 is above 2147483647, the largest 32-bit int.
    ASSERT_TRUE(config.parse_config("\tN\tint\t12abc\n\tB\tbool\tyes\n\tBIG\tint\t99999999999\n"));
    fwtest::LogCapture log;
    EXPECT_EQ(config.get_int("N"), 0);
    EXPECT_FALSE(config.get_bool("B"));
    EXPECT_EQ(config.get_int("BIG"), 0);
    EXPECT_EQ(config.get_int("N", 5), 5);
    // Four reads fail but only three warn: the one with the fallback 5 returns it silently.
    EXPECT_EQ(log.count(LogLevel::Warning), 3u);
}

TEST_F(ConfigTest, LoadReportsThroughEventsAtTheNextUpdate) {
    assets.files["Assets/MainGame/Config/GameConfig.txt"] = "#\tx\n\tDEFAULT_COINS\tint\t300\n";
    assets.files["Assets/MainGame/Config/Bad.txt"] = "\tA\tint\n";
    std::vector<std::string> seen;
    events.subscribe(fw::LoadConfigSuccessEventArgs::EventId,
                     [&](fw::EventSender, const fw::GameEventArgs& a) {
                         // The handler is subscribed under this class's id, which is what makes
                         // the unchecked cast valid.
                         auto& e = static_cast<const fw::LoadConfigSuccessEventArgs&>(a);
                         // any_cast throws when the stored type differs, so the loads below pass a
                         // std::string; a bare literal would be stored as const char*.
                         seen.push_back("ok " + e.config_asset_name + " " +
                                        std::any_cast<std::string>(e.user_data));
                     });
    events.subscribe(fw::LoadConfigFailureEventArgs::EventId,
                     [&](fw::EventSender, const fw::GameEventArgs& a) {
                         auto& e = static_cast<const fw::LoadConfigFailureEventArgs&>(a);
                         seen.push_back("fail " + e.config_asset_name + " " +
                                        std::any_cast<std::string>(e.user_data));
                         EXPECT_FALSE(e.error_message.empty());
                     });
    fwtest::LogCapture log;
    config.load_config("Assets/MainGame/Config/GameConfig.txt", std::string("me"));
    config.load_config("Assets/MainGame/Config/Missing.txt", std::string("me"));
    config.load_config("Assets/MainGame/Config/Bad.txt", std::string("other"));
    EXPECT_TRUE(seen.empty()) << "never inside the call";
    world.frame(1.0 / 60);
    // Successes and failures share one queue, so they arrive in the order of the load calls.
    EXPECT_EQ(seen, (std::vector<std::string>{"ok Assets/MainGame/Config/GameConfig.txt me",
                                              "fail Assets/MainGame/Config/Missing.txt me",
                                              "fail Assets/MainGame/Config/Bad.txt other"}));
    EXPECT_EQ(config.get_int("DEFAULT_COINS"), 300);
    EXPECT_FALSE(config.has_config("A"));
    EXPECT_TRUE(log.has(LogLevel::Warning,
                        "Can not parse config line string '\tA\tint' which column count is invalid."));
}

}  // namespace
