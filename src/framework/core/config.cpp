/*
 * Keeps named text values and turns them into bool, int or float only when one is asked for. Both
 * parse_config() and load_config() hand their text to parse_config_text(), which checks it against
 * the stored names and fills a separate map; that map is merged into values_ only after the whole
 * text has passed. load_config() reads the asset at once but reports through an event, so the
 * event component must exist first. The getters come in two sets: one logs a problem and gives a
 * neutral value, the other silently gives the caller's fallback.
 */
#include "framework/core/config.h"

#include <exception>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "framework/core/self_service.h"
#include "framework/core/text_parse.h"

namespace fw {

namespace {

constexpr size_t kColumnCount = 4;
constexpr size_t kNameColumn = 1;
constexpr size_t kValueColumn = 3;

std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> columns;
    size_t start = 0;
    // Runs one step past the end so the last column is pushed too. Empty columns are kept: two
    // tabs in a row enclose an empty column, and an empty line gives one empty column, which fails
    // the column count.
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != '\t') continue;
        columns.push_back(line.substr(start, i - start));
        start = i + 1;
    }
    return columns;
}

}  // namespace

// Works on views into text and copies only the names and values it keeps, so the result doesn't
// depend on text staying alive. out is written on success only, and error is set on each failing
// return.
bool parse_config_text(std::string_view text,
                       const std::map<std::string, std::string, std::less<>>& existing,
                       std::map<std::string, std::string, std::less<>>& out, std::string& error) {
    try {
        std::map<std::string, std::string, std::less<>> parsed;
        for (std::string_view line : split_lines(text)) {
            // Tested before the split, so a comment may hold any number of tabs.
            if (!line.empty() && line[0] == '#') continue;
            const std::vector<std::string_view> columns = split_tabs(line);
            if (columns.size() != kColumnCount) {
                error = engine::format_message(
                    "Can not parse config line string '{0}' which column count is invalid.",
                    {line});
                return false;
            }
            const std::string_view name = columns[kNameColumn];
            // existing catches names from earlier loads, parsed catches repeats inside this text.
            // The transparent std::less<> lets a string_view be looked up without building a
            // string.
            if (name.empty() || existing.count(name) || parsed.count(name)) {
                error = engine::format_message(
                    "Can not add config with config name '{0}' which may be invalid or duplicate.",
                    {name});
                return false;
            }
            parsed.emplace(std::string(name), std::string(columns[kValueColumn]));
        }
        out = std::move(parsed);
        return true;
    } catch (const std::exception& e) {
        error =
            engine::format_message("Can not parse config string with exception '{0}'.", {e.what()});
        return false;
    }
}

ConfigComponent::ConfigComponent() = default;
ConfigComponent::~ConfigComponent() = default;

void ConfigComponent::on_created() {
    publish_service(world(), this);
}
void ConfigComponent::on_destroy() {
    withdraw_service(world(), this);
}

bool ConfigComponent::parse_config(std::string_view text) {
    std::map<std::string, std::string, std::less<>> parsed;
    std::string error;
    if (!parse_config_text(text, values_, parsed, error)) {
        engine::log_warning(error);
        return false;
    }
    // The parse has just made sure that no key here is in values_, so merge() moves every entry; a
    // clashing one would be left behind in parsed.
    values_.merge(parsed);
    return true;
}

void ConfigComponent::load_config(std::string_view config_asset_name, UserData user_data) {
    // Checked before reading: without events the caller could not learn the outcome, so nothing is
    // loaded.
    auto* events = world().service<EventComponent>();
    if (!events) {
        engine::log_error(engine::format_message(
            "Can not load config '{0}': there is no event component to report the result.",
            {config_asset_name}));
        return;
    }
    const engine::AssetSource* assets = world().assets();
    // A world without an asset source is handled like a failed read: text stays empty and the
    // failure event follows.
    std::optional<std::string> text = assets ? assets->read(config_asset_name) : std::nullopt;
    std::string error;
    if (!text) {
        error = engine::format_message("Can not load config asset '{0}'.", {config_asset_name});
        engine::log_warning(error);
    } else {
        std::map<std::string, std::string, std::less<>> parsed;
        if (parse_config_text(*text, values_, parsed, error)) {
            values_.merge(parsed);
        } else {
            engine::log_warning(error);
        }
    }
    // Both failure branches above fill error, so an empty one means the values are already merged
    // when the success event is fired.
    if (error.empty()) {
        auto e = events->acquire<LoadConfigSuccessEventArgs>();
        e->config_asset_name = std::string(config_asset_name);
        e->user_data = std::move(user_data);
        events->fire(this, std::move(e));
    } else {
        auto e = events->acquire<LoadConfigFailureEventArgs>();
        e->config_asset_name = std::string(config_asset_name);
        e->error_message = std::move(error);
        e->user_data = std::move(user_data);
        events->fire(this, std::move(e));
    }
}

bool ConfigComponent::has_config(std::string_view name) const {
    return values_.count(name) != 0;
}

bool ConfigComponent::add_config(std::string name, std::string value) {
    if (name.empty() || values_.count(name)) return false;
    values_.emplace(std::move(name), std::move(value));
    return true;
}

bool ConfigComponent::remove_config(std::string_view name) {
    auto it = values_.find(name);
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

// The returned pointer aims into values_ and holds only until that entry is removed, so the
// getters use it at once and don't keep it.
const std::string* ConfigComponent::find_or_report(std::string_view name) const {
    auto it = values_.find(name);
    if (it != values_.end()) return &it->second;
    engine::log_error(engine::format_message("Config name '{0}' is not exist.", {name}));
    return nullptr;
}

namespace {

template <class T, class Parse>
T read_value(const std::string* text, std::string_view name, const char* type, T neutral,
             Parse parse) {
    // find_or_report() has already logged the missing name, so no second line is written here.
    if (!text) return neutral;
    T value{};
    if (parse(*text, value)) return value;
    engine::log_warning(engine::format_message("Config '{0}' value '{1}' is not a valid {2}.",
                                               {name, *text, type}));
    return neutral;
}

}  // namespace

bool ConfigComponent::get_bool(std::string_view name) const {
    return read_value(find_or_report(name), name, "bool", false, parse_bool_text);
}
int ConfigComponent::get_int(std::string_view name) const {
    return read_value(find_or_report(name), name, "int", 0, parse_int_text);
}
float ConfigComponent::get_float(std::string_view name) const {
    return read_value(find_or_report(name), name, "float", 0.f, parse_float_text);
}
std::string ConfigComponent::get_string(std::string_view name) const {
    const std::string* text = find_or_report(name);
    return text ? *text : std::string();
}

// Looks in values_ directly rather than through find_or_report(), which keeps a missing name out
// of the log. The parsed v counts only when the parse succeeds, so a half-written result can't get
// out.
bool ConfigComponent::get_bool(std::string_view name, bool fallback) const {
    auto it = values_.find(name);
    bool v = fallback;
    return it != values_.end() && parse_bool_text(it->second, v) ? v : fallback;
}
int ConfigComponent::get_int(std::string_view name, int fallback) const {
    auto it = values_.find(name);
    int v = fallback;
    return it != values_.end() && parse_int_text(it->second, v) ? v : fallback;
}
float ConfigComponent::get_float(std::string_view name, float fallback) const {
    auto it = values_.find(name);
    float v = fallback;
    return it != values_.end() && parse_float_text(it->second, v) ? v : fallback;
}
std::string ConfigComponent::get_string(std::string_view name, std::string_view fallback) const {
    auto it = values_.find(name);
    return it != values_.end() ? it->second : std::string(fallback);
}

}  // namespace fw
