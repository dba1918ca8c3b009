/*
 * Checks the texts of a dictionary, the names of languages and the choice of a language from the
 * environment. A small helper parses "key=text" data held in memory, and the fixture turns each
 * load event into a short string, so a test can compare order, outcome and user data at once. Load
 * results come through the event component and need a world frame to be delivered. The locale test
 * changes variables of the whole process and puts them back.
 */
#include "framework/core/localization.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/node.h"
#include "test_support.h"

namespace {

using fw::Language;

// Reads "key=text" lines; refuses a text without any "=".
class LineHelper : public fw::LocalizationHelper {
  public:
    bool parse_data(fw::LocalizationComponent& localization, std::string_view text,
                    const fw::UserData&) override {
        // Becomes true with the first pair found. A repeated key counts too, since the result of
        // add_raw_string is not looked at.
        bool any = false;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // A last line without a newline ends with the text; start then moves past the size and
            // the loop stops.
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(start, end - start);
            // Splits at the first "=", so "a=b=c" gives the key "a" and the text "b=c". A line
            // without one is skipped.
            if (const size_t eq = line.find('='); eq != std::string_view::npos) {
                localization.add_raw_string(std::string(line.substr(0, eq)),
                                            std::string(line.substr(eq + 1)));
                any = true;
            }
            start = end + 1;
        }
        return any;
    }
};

class LocalizationTest : public ::testing::Test {
  protected:
    LocalizationTest() {
        world.set_assets(&assets);
        localization.set_helper(std::make_unique<LineHelper>());
        for (int id : {fw::LoadDictionarySuccessEventArgs::EventId,
                       fw::LoadDictionaryFailureEventArgs::EventId}) {
            events.subscribe(id, [this](fw::EventSender, const fw::GameEventArgs& a) {
                // One handler serves both events, so the id has to decide which of the two casts
                // is valid.
                const bool ok = a.Id() == fw::LoadDictionarySuccessEventArgs::EventId;
                const fw::UserData& data =
                    ok ? static_cast<const fw::LoadDictionarySuccessEventArgs&>(a).user_data
                       : static_cast<const fw::LoadDictionaryFailureEventArgs&>(a).user_data;
                // The cast throws unless the user data is exactly a std::string, which is why the
                // loads pass std::string("en") and not a bare literal.
                outcomes.push_back(std::string(ok ? "success " : "failure ") +
                                   std::any_cast<std::string>(data));
            });
        }
    }
    // Declared before the world, which is given its address, and so destroyed after it.
    fwtest::MemoryAssets assets;
    engine::World world;
    engine::Node& root = world.create_node("GameFramework");
    fw::EventComponent& events = root.add_component<fw::EventComponent>();
    fw::LocalizationComponent& localization = root.add_component<fw::LocalizationComponent>();
    std::vector<std::string> outcomes;
};

TEST_F(LocalizationTest, TheFirstTextOfAKeyWins) {
    EXPECT_TRUE(localization.add_raw_string("Sponsor on the road~", "路上的赞助商~"));
    EXPECT_FALSE(localization.add_raw_string("Sponsor on the road~", "second"));
    EXPECT_EQ(localization.get_raw_string("Sponsor on the road~"), "路上的赞助商~");
    EXPECT_TRUE(localization.has_raw_string("Sponsor on the road~"));
    EXPECT_FALSE(localization.has_raw_string("PART {0}"));
    // For a missing key the pointer form tells "absent" from "empty", while get_raw_string gives
    // an empty text for both.
    EXPECT_EQ(localization.find_raw_string("PART {0}"), nullptr);
    EXPECT_EQ(localization.get_raw_string("PART {0}"), "");
    EXPECT_TRUE(localization.remove_raw_string("Sponsor on the road~"));
    EXPECT_EQ(localization.dictionary_count(), 0u);
    EXPECT_TRUE(localization.add_raw_string("Sponsor on the road~", "again"));
    EXPECT_EQ(localization.get_raw_string("Sponsor on the road~"), "again");
}

TEST_F(LocalizationTest, DictionaryLoadsReportOnTheNextUpdateWithTheirUserData) {
    assets.files["English.txt"] = "Play=Play\nShop=Store\nShop=Later duplicate\n";
    assets.files["Broken.txt"] = "no separator here";
    localization.load_dictionary("English.txt", std::string("en"));
    localization.load_dictionary("Missing.txt", std::string("missing"));
    // Capturing starts here, so nothing that the first two calls log inside themselves is counted
    // below.
    fwtest::LogCapture log;
    localization.load_dictionary("Broken.txt", std::string("broken"));
    EXPECT_TRUE(outcomes.empty()) << "reported inside the call";
    world.frame(1.0 / 60);
    // The outcomes keep the order of the calls, with successes and failures mixed.
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"success en", "failure missing", "failure broken"}));
    EXPECT_EQ(localization.get_raw_string("Shop"), "Store");
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u);
}

TEST(LanguageNames, EveryLanguageHasItsOwnExactName) {
    // Relies on values without gaps from 0 up to Vietnamese. The round trip also proves the names
    // distinct: if two languages shared one, parsing could give back only one of them.
    for (int i = 0; i <= static_cast<int>(Language::Vietnamese); ++i) {
        const auto language = static_cast<Language>(i);
        const std::string name = fw::language_name(language);
        EXPECT_EQ(fw::parse_language(name), language) << name;
    }
    EXPECT_STREQ(fw::language_name(Language::ChineseSimplified), "ChineseSimplified");
    EXPECT_STREQ(fw::language_name(Language::ChineseTraditional), "ChineseTraditional");
    EXPECT_STREQ(fw::language_name(Language::English), "English");
    EXPECT_STREQ(fw::language_name(Language::Unspecified), "Unspecified");
    // A different case, a trailing blank and an empty text are all refused with nullopt, which
    // differs from Unspecified, a language with a name of its own.
    for (const char* not_a_name : {"chinesetraditional", "English ", "", "Klingon"})
        EXPECT_EQ(fw::parse_language(not_a_name), std::nullopt) << not_a_name;
}

TEST(SystemLanguage, FromTheLocaleOfTheEnvironment) {
    // Encoding and modifier, as in ".UTF-8" and "@euro", do not matter. For Chinese a script beats
    // the region: "zh-Hant-CN" is traditional despite its CN, and plain "zh" is simplified.
    const std::pair<const char*, Language> cases[] = {
        {"zh_CN.UTF-8", Language::ChineseSimplified},
        {"zh_SG", Language::ChineseSimplified},
        {"zh", Language::ChineseSimplified},
        {"zh_TW.UTF-8", Language::ChineseTraditional},
        {"zh_HK", Language::ChineseTraditional},
        {"zh-Hant-CN", Language::ChineseTraditional},
        {"en_US.UTF-8", Language::English},
        {"fr_FR@euro", Language::French},
        {"pt_BR", Language::PortugueseBrazil},
        {"pt_PT", Language::PortuguesePortugal},
        {"C", Language::Unspecified},
        {"POSIX", Language::Unspecified},
        {"", Language::Unspecified},
        {"xx_YY", Language::Unspecified},
    };
    for (auto [locale, language] : cases)
        EXPECT_EQ(fw::language_from_locale(locale), language) << locale;

    // LC_ALL before LC_MESSAGES before LANG; empty ones are skipped.
    struct Env {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        Language expected;
    };
    // A nullptr means that the variable is unset, "" that it is set but empty. In the second row
    // the empty LC_ALL lets de_DE decide, giving German.
    const Env envs[] = {
        {"fr_FR", "de_DE", "zh_CN", Language::French},
        {"", "de_DE", "zh_CN", Language::German},
        {nullptr, nullptr, "zh_TW", Language::ChineseTraditional},
        {nullptr, nullptr, nullptr, Language::Unspecified},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        // The text is copied because a later setenv may change what getenv pointed to. nullopt
        // marks a variable that was unset, so it is not restored as an empty one.
        saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    for (const Env& e : envs) {
        const char* values[] = {e.lc_all, e.lc_messages, e.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        // An EXPECT goes on after a failure, so the restoring loop below is still reached.
        EXPECT_EQ(fw::system_language_from_environment(), e.expected);
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }

    engine::World world;
    auto& localization = world.create_node("F").add_component<fw::LocalizationComponent>();
    // The system language and the language in use are separate values: setting the first leaves
    // the second Unspecified.
    localization.set_system_language(Language::French);
    EXPECT_EQ(localization.system_language(), Language::French);
    EXPECT_EQ(localization.language(), Language::Unspecified);
    localization.set_language(Language::ChineseSimplified);
    EXPECT_EQ(localization.language(), Language::ChineseSimplified);
}

}  // namespace
