/*
 * Keeps a key-to-text dictionary and works out languages from names, locale texts and the
 * environment. Loading a dictionary reads an asset, hands its text to the helper, which adds
 * entries through add_raw_string, and then fires a success or failure event. The helper must be
 * set before any parse or load. The language tables are constant, and everything else lives in the
 * component.
 */
#include "framework/core/localization.h"

#include <cstdlib>
#include <utility>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "framework/core/self_service.h"

namespace fw {

namespace {

struct LanguageEntry {
    Language language;
    const char* name;
};

// Both language_name and parse_language search this table, so a new enumerator needs a row here.
// Without one it can't be parsed, and its name comes out as "Unspecified".
constexpr LanguageEntry kLanguages[] = {
    {Language::Unspecified, "Unspecified"},
    {Language::Arabic, "Arabic"},
    {Language::Bulgarian, "Bulgarian"},
    {Language::ChineseSimplified, "ChineseSimplified"},
    {Language::ChineseTraditional, "ChineseTraditional"},
    {Language::Croatian, "Croatian"},
    {Language::Czech, "Czech"},
    {Language::Danish, "Danish"},
    {Language::Dutch, "Dutch"},
    {Language::English, "English"},
    {Language::Finnish, "Finnish"},
    {Language::French, "French"},
    {Language::German, "German"},
    {Language::Greek, "Greek"},
    {Language::Hebrew, "Hebrew"},
    {Language::Hindi, "Hindi"},
    {Language::Hungarian, "Hungarian"},
    {Language::Indonesian, "Indonesian"},
    {Language::Italian, "Italian"},
    {Language::Japanese, "Japanese"},
    {Language::Korean, "Korean"},
    {Language::Malay, "Malay"},
    {Language::Norwegian, "Norwegian"},
    {Language::Persian, "Persian"},
    {Language::Polish, "Polish"},
    {Language::PortugueseBrazil, "PortugueseBrazil"},
    {Language::PortuguesePortugal, "PortuguesePortugal"},
    {Language::Romanian, "Romanian"},
    {Language::Russian, "Russian"},
    {Language::Slovak, "Slovak"},
    {Language::Spanish, "Spanish"},
    {Language::Swedish, "Swedish"},
    {Language::Thai, "Thai"},
    {Language::Turkish, "Turkish"},
    {Language::Ukrainian, "Ukrainian"},
    {Language::Vietnamese, "Vietnamese"},
};

// ISO 639-1 codes of the languages that need no region to tell them apart.
constexpr std::pair<std::string_view, Language> kCodes[] = {
    {"ar", Language::Arabic},     {"bg", Language::Bulgarian},  {"hr", Language::Croatian},
    {"cs", Language::Czech},      {"da", Language::Danish},     {"nl", Language::Dutch},
    {"en", Language::English},    {"fi", Language::Finnish},    {"fr", Language::French},
    {"de", Language::German},     {"el", Language::Greek},      {"he", Language::Hebrew},
    {"iw", Language::Hebrew},     {"hi", Language::Hindi},      {"hu", Language::Hungarian},
    {"id", Language::Indonesian}, {"in", Language::Indonesian}, {"it", Language::Italian},
    {"ja", Language::Japanese},   {"ko", Language::Korean},     {"ms", Language::Malay},
    {"nb", Language::Norwegian},  {"nn", Language::Norwegian},  {"no", Language::Norwegian},
    {"fa", Language::Persian},    {"pl", Language::Polish},     {"ro", Language::Romanian},
    {"ru", Language::Russian},    {"sk", Language::Slovak},     {"es", Language::Spanish},
    {"sv", Language::Swedish},    {"th", Language::Thai},       {"tr", Language::Turkish},
    {"uk", Language::Ukrainian},  {"vi", Language::Vietnamese},
};

// Changes ASCII letters only, so the result does not depend on the C locale and other bytes pass
// through as they are.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

const char* language_name(Language language) {
    for (const auto& e : kLanguages)
        if (e.language == language) return e.name;
    return "Unspecified";
}

std::optional<Language> parse_language(std::string_view name) {
    for (const auto& e : kLanguages)
        if (name == e.name) return e.language;
    return std::nullopt;
}

Language language_from_locale(std::string_view locale) {
    // "ll_RR.codeset@modifier": drop the codeset and modifier, then split language/region.
    locale = locale.substr(0, locale.find_first_of(".@"));
    // "zh_Hant_TW.UTF-8" has become "zh_Hant_TW" by now and turns into "zh_hant_tw" here, which
    // splits into code "zh" and rest "hant_tw".
    const std::string text = lower(locale);
    const size_t sep = text.find_first_of("_-");
    // With no separator, sep is npos and substr takes the whole text as the code, so "en" works
    // without a region.
    const std::string code = text.substr(0, sep);
    const std::string rest = sep == std::string::npos ? "" : text.substr(sep + 1);
    if (code == "zh") {
        // The script may be followed by a region, so "hant" is searched for anywhere in the rest,
        // while a region must be the whole rest. "zh_Hans_TW" leaves "hans_tw", matches none of
        // these and gives ChineseSimplified.
        const bool traditional =
            rest.find("hant") != std::string::npos || rest == "tw" || rest == "hk" || rest == "mo";
        return traditional ? Language::ChineseTraditional : Language::ChineseSimplified;
    }
    if (code == "pt")
        return rest == "br" ? Language::PortugueseBrazil : Language::PortuguesePortugal;
    for (const auto& [c, language] : kCodes)
        if (code == c) return language;
    return Language::Unspecified;
}

Language system_language_from_environment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first non-empty variable decides, even when its language is unknown: LC_ALL=C with
        // LANG=fr_FR gives Unspecified, not French.
        if (value && *value) return language_from_locale(value);
    }
    return Language::Unspecified;
}

LocalizationComponent::LocalizationComponent() = default;
LocalizationComponent::~LocalizationComponent() = default;

void LocalizationComponent::on_created() {
    publish_service(world(), this);
}
void LocalizationComponent::on_destroy() {
    withdraw_service(world(), this);
}

Language LocalizationComponent::system_language() const {
    // The override is an optional, so setting Unspecified also counts as an override and keeps the
    // environment from being asked.
    return system_override_ ? *system_override_ : system_language_from_environment();
}

// Fires no event, unlike load_dictionary; the caller learns the outcome from the return value
// alone.
bool LocalizationComponent::parse_data(std::string_view text, const UserData& user_data) {
    if (!helper_) {
        engine::log_warning("You must set localization helper first.");
        return false;
    }
    return helper_->parse_data(*this, text, user_data);
}

void LocalizationComponent::load_dictionary(std::string_view asset_name, UserData user_data) {
    // Checked before any reading, because both outcomes are reported by event. Without the
    // component the dictionary stays untouched.
    auto* events = world().service<EventComponent>();
    if (!events) {
        engine::log_error(engine::format_message(
            "Can not load dictionary '{0}': there is no event component to report the result.",
            {asset_name}));
        return;
    }
    std::string error;
    const engine::AssetSource* assets = world().assets();
    std::optional<std::string> text = assets ? assets->read(asset_name) : std::nullopt;
    // The order of these tests matters: the last branch uses both the helper and the text, so each
    // must be known to exist first. When both are missing, the error names the helper. A world
    // without an asset source counts as a failed read.
    if (!helper_) {
        error = engine::format_message(
            "Can not load dictionary '{0}': there is no localization helper.", {asset_name});
    } else if (!text) {
        error = engine::format_message("Can not load dictionary asset '{0}'.", {asset_name});
    } else if (!helper_->parse_data(*this, *text, user_data)) {
        // Texts the helper added before returning false stay in the dictionary; nothing is rolled
        // back here.
        error =
            engine::format_message("Can not parse dictionary data from asset '{0}'.", {asset_name});
    }
    // Every failure branch above sets a message, so an empty one means success.
    if (error.empty()) {
        auto e = events->acquire<LoadDictionarySuccessEventArgs>();
        e->dictionary_asset_name = std::string(asset_name);
        // The helper only borrowed the user data by reference, so it can be moved into the event
        // now.
        e->user_data = std::move(user_data);
        events->fire(this, std::move(e));
        return;
    }
    // Logged before the message is moved into the event below.
    engine::log_warning(error);
    auto e = events->acquire<LoadDictionaryFailureEventArgs>();
    e->dictionary_asset_name = std::string(asset_name);
    e->error_message = std::move(error);
    e->user_data = std::move(user_data);
    events->fire(this, std::move(e));
}

bool LocalizationComponent::add_raw_string(std::string key, std::string value) {
    // emplace does not overwrite, so replacing a text means removing its key first.
    return dictionary_.emplace(std::move(key), std::move(value)).second;
}

bool LocalizationComponent::has_raw_string(std::string_view key) const {
    return dictionary_.find(key) != dictionary_.end();
}

// The pointer refers into the map. It stays valid while other keys are added or removed, and
// dangles once this key is removed or the dictionary is cleared.
const std::string* LocalizationComponent::find_raw_string(std::string_view key) const {
    auto it = dictionary_.find(key);
    return it == dictionary_.end() ? nullptr : &it->second;
}

// Returns a copy, which outlives later changes to the dictionary. A missing key and an empty text
// look the same here; find_raw_string tells them apart.
std::string LocalizationComponent::get_raw_string(std::string_view key) const {
    const std::string* text = find_raw_string(key);
    return text ? *text : std::string();
}

bool LocalizationComponent::remove_raw_string(std::string_view key) {
    auto it = dictionary_.find(key);
    if (it == dictionary_.end()) return false;
    dictionary_.erase(it);
    return true;
}

}  // namespace fw
