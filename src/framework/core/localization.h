#pragma once
// Localization: the current language, the system language, and a dictionary of
// key -> text for the current language. Adding a key that is present keeps the first text.
// Dictionaries are read from assets by a pluggable helper (the game parses JSON).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "framework/core/event.h"
#include "framework/core/params.h"

namespace fw {

// The language list. Names (language_name) are the enumerators' spellings exactly.
enum class Language {
    Unspecified = 0,
    Arabic,
    Bulgarian,
    ChineseSimplified,
    ChineseTraditional,
    Croatian,
    Czech,
    Danish,
    Dutch,
    English,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hindi,
    Hungarian,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Malay,
    Norwegian,
    Persian,
    Polish,
    PortugueseBrazil,
    PortuguesePortugal,
    Romanian,
    Russian,
    Slovak,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
};

const char* language_name(Language language);
// The language whose name is exactly `name` (case-sensitive); nullopt for any other text.
std::optional<Language> parse_language(std::string_view name);
// The language of a POSIX locale text ("zh_CN.UTF-8", "zh_TW", "fr_FR", "en"):
// Chinese with TW, HK, MO or Hant is ChineseTraditional, other Chinese ChineseSimplified,
// "pt_BR" PortugueseBrazil, other "pt" PortuguesePortugal. "C", "POSIX", "" and unknown
// languages give Unspecified.
Language language_from_locale(std::string_view locale);
// The system language from the environment: the first non-empty of LC_ALL, LC_MESSAGES
// and LANG, through language_from_locale.
Language system_language_from_environment();

class LocalizationComponent;

// Reads a dictionary text into the component (with add_raw_string); false when the text
// is not a dictionary. The game's JsonLocalizationHelper derives from it.
class LocalizationHelper {
  public:
    virtual ~LocalizationHelper() = default;
    virtual bool parse_data(LocalizationComponent& localization, std::string_view dictionary,
                            const UserData& user_data) = 0;
};

class LoadDictionarySuccessEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("LoadDictionarySuccessEventArgs");
    int Id() const override { return EventId; }
    void Clear() override {
        dictionary_asset_name.clear();
        user_data.reset();
    }
    std::string dictionary_asset_name;
    UserData user_data;  // the load's user data, handed through unchanged
};

class LoadDictionaryFailureEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("LoadDictionaryFailureEventArgs");
    int Id() const override { return EventId; }
    void Clear() override {
        dictionary_asset_name.clear();
        error_message.clear();
        user_data.reset();
    }
    std::string dictionary_asset_name;
    std::string error_message;
    UserData user_data;
};

// The framework's localization (world service fw::LocalizationComponent while alive).
class LocalizationComponent : public engine::Component {
  public:
    LocalizationComponent();
    ~LocalizationComponent() override;

    Language language() const { return language_; }
    void set_language(Language language) { language_ = language; }
    // The device's language (system_language_from_environment unless overridden).
    Language system_language() const;
    // Tests and platforms that know better set the system language here.
    void set_system_language(Language language) { system_override_ = language; }

    void set_helper(std::unique_ptr<LocalizationHelper> helper) { helper_ = std::move(helper); }
    LocalizationHelper* helper() const { return helper_.get(); }

    // Reads the asset through the world's asset source and hands it to the helper. The
    // outcome arrives as LoadDictionarySuccessEventArgs or LoadDictionaryFailureEventArgs
    // (with `user_data`) at a later framework update, never inside this call; a failure
    // also logs a warning. Needs the helper and the event component.
    void load_dictionary(std::string_view dictionary_asset_name, UserData user_data = {});
    // Hands `text` to the helper now; false when there is no helper or it refuses.
    bool parse_data(std::string_view text, const UserData& user_data = {});

    // Adds a text; false (and the first text stays) when the key is present.
    bool add_raw_string(std::string key, std::string value);
    bool has_raw_string(std::string_view key) const;
    // The text of `key`, or null when missing.
    const std::string* find_raw_string(std::string_view key) const;
    // The text of `key`, or "" when missing.
    std::string get_raw_string(std::string_view key) const;
    bool remove_raw_string(std::string_view key);
    void remove_all_raw_strings() { dictionary_.clear(); }
    size_t dictionary_count() const { return dictionary_.size(); }

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    Language language_ = Language::Unspecified;
    std::optional<Language> system_override_;
    std::unique_ptr<LocalizationHelper> helper_;
    std::map<std::string, std::string, std::less<>> dictionary_;
};

}  // namespace fw
