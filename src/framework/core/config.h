#pragma once
// The configuration store: named values loaded from a text asset ("GameConfig").
//
// Format: UTF-8 text cut into lines at CR, LF or CR LF (a line break after the last line is
// allowed; a leading byte-order mark is skipped). A line whose first character is "#" is a
// comment, anywhere in the file. Every other line is split at each TAB into exactly four
// columns: 0 ignored, 1 the name, 2 ignored (a note such as the type), 3 the value text.
// Nothing is trimmed or unquoted. A load fails as a whole (nothing of it is kept) on:
//   a line with another column count  -> warning
//     "Can not parse config line string '{0}' which column count is invalid."
//   an empty or repeated name         -> warning
//     "Can not add config with config name '{0}' which may be invalid or duplicate."
//   any other error                   -> warning
//     "Can not parse config string with exception '{0}'."
// A name loaded before (by an earlier load) counts as repeated.
//
// Values are kept as text and converted when read: int (decimal, optional sign), float
// ("." decimal point, exponent allowed), bool ("true"/"false" in any letter case) and text.
// Surrounding spaces are ignored by the number and bool reads. Reading a missing name logs
// the error "Config name '{0}' is not exist." and gives the neutral value (0, 0, false, "");
// a value that does not convert logs a warning and gives the neutral value too.
#include <map>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "framework/core/event.h"
#include "framework/core/params.h"

namespace fw {

class LoadConfigSuccessEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("LoadConfigSuccessEventArgs");
    int Id() const override { return EventId; }
    void Clear() override {
        config_asset_name.clear();
        user_data.reset();
    }
    std::string config_asset_name;
    UserData user_data;  // the load's user data, handed through unchanged
};

class LoadConfigFailureEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("LoadConfigFailureEventArgs");
    int Id() const override { return EventId; }
    void Clear() override {
        config_asset_name.clear();
        error_message.clear();
        user_data.reset();
    }
    std::string config_asset_name;
    std::string error_message;
    UserData user_data;
};

// The framework's configuration store (world service fw::ConfigComponent while alive).
class ConfigComponent : public engine::Component {
  public:
    ConfigComponent();
    ~ConfigComponent() override;

    // Reads the asset through the world's asset source and parses it. The outcome arrives
    // as LoadConfigSuccessEventArgs or LoadConfigFailureEventArgs (with `user_data`) at a
    // later framework update, never inside this call. Needs the event component.
    void load_config(std::string_view config_asset_name, UserData user_data = {});

    // Parses config text now and adds its values; false (with the warning above) when the
    // text fails, and then nothing of it is added.
    bool parse_config(std::string_view text);

    bool has_config(std::string_view name) const;
    // Neutral value and an error line when the name is missing (see above).
    bool get_bool(std::string_view name) const;
    int get_int(std::string_view name) const;
    float get_float(std::string_view name) const;
    std::string get_string(std::string_view name) const;
    // With a fallback: a missing or unconvertible value gives `fallback`, silently.
    bool get_bool(std::string_view name, bool fallback) const;
    int get_int(std::string_view name, int fallback) const;
    float get_float(std::string_view name, float fallback) const;
    std::string get_string(std::string_view name, std::string_view fallback) const;

    // Adds one value; false when the name is empty or already present.
    bool add_config(std::string name, std::string value);
    bool remove_config(std::string_view name);
    void remove_all_configs() { values_.clear(); }
    size_t count() const { return values_.size(); }

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    const std::string* find_or_report(std::string_view name) const;
    std::map<std::string, std::string, std::less<>> values_;
};

// The parse itself, for tools and tests: fills `out` (name -> value text) or returns false
// with the warning text in `error` (already formatted, not logged).
bool parse_config_text(std::string_view text,
                       const std::map<std::string, std::string, std::less<>>& existing,
                       std::map<std::string, std::string, std::less<>>& out, std::string& error);

}  // namespace fw
