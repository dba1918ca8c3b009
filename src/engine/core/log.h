#pragma once
// The engine's log: four levels and a replaceable sink. The framework's log adds its file
// sink here, so engine, framework and game lines all reach the same places.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

const char* log_level_name(LogLevel level);
// Parses "debug", "info", "warning" / "warn", "error"; false when unknown.
bool parse_log_level(std::string_view text, LogLevel& out);

using LogSink = std::function<void(LogLevel, std::string_view message)>;

// Lines below the threshold are dropped before any sink sees them.
void set_log_threshold(LogLevel level);
LogLevel log_threshold();
// Adds a sink; returns an id for remove_log_sink. With no sink added, lines go to stderr.
// Any thread may log: sinks are called one line at a time, and never again once
// remove_log_sink has returned.
int add_log_sink(LogSink sink);
void remove_log_sink(int id);

void log(LogLevel level, std::string_view message);
inline void log_debug(std::string_view m) {
    log(LogLevel::Debug, m);
}
inline void log_info(std::string_view m) {
    log(LogLevel::Info, m);
}
inline void log_warning(std::string_view m) {
    log(LogLevel::Warning, m);
}
inline void log_error(std::string_view m) {
    log(LogLevel::Error, m);
}

// Replaces "{0}", "{1}", ... in `pattern` by the given texts (the game's message format).
std::string format_message(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace engine
