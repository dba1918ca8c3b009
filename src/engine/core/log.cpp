/*
 * Sends log lines to the registered sinks, or to stderr when there are none. One shared state
 * holds the threshold and the sinks, and two locks guard it: one makes calls to sinks take turns,
 * the other protects the fields for short moments. Code that needs both takes `calling` first and
 * `mutex` second; the reverse order could deadlock. format_message stands apart and touches no
 * shared state.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {

namespace {

struct LogState {
    // Held while sinks run: lines from several threads reach a sink one at a time, and a
    // sink removed by remove_log_sink is never called after it returns (its owner may be
    // gone). Recursive, so that a sink may log or remove itself.
    std::recursive_mutex calling;
    std::mutex mutex;  // the fields below
    LogLevel threshold = LogLevel::Info;
    int next_id = 1;
    std::vector<std::pair<int, LogSink>> sinks;
};

// Built on first use, so code that logs during static initialisation finds it ready.
LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

const char* log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached for a number cast to LogLevel that matches no enumerator.
    return "info";
}

// Case matters, so "Info" is refused; `out` is then left alone.
bool parse_log_level(std::string_view t, LogLevel& out) {
    if (t == "debug")
        out = LogLevel::Debug;
    else if (t == "info")
        out = LogLevel::Info;
    else if (t == "warning" || t == "warn")
        out = LogLevel::Warning;
    else if (t == "error")
        out = LogLevel::Error;
    else
        return false;
    return true;
}

void set_log_threshold(LogLevel level) {
    std::lock_guard lock(state().mutex);
    state().threshold = level;
}

LogLevel log_threshold() {
    std::lock_guard lock(state().mutex);
    return state().threshold;
}

int add_log_sink(LogSink sink) {
    // Takes just the field lock, so adding a sink does not wait for a running one.
    std::lock_guard lock(state().mutex);
    const int id = state().next_id++;
    state().sinks.emplace_back(id, std::move(sink));
    return id;
}

void remove_log_sink(int id) {
    std::lock_guard calls(state().calling);
    std::lock_guard lock(state().mutex);
    auto& s = state().sinks;
    std::erase_if(s, [id](const auto& e) { return e.first == id; });
}

void log(LogLevel level, std::string_view message) {
    std::lock_guard calls(state().calling);
    // Sinks are copied and then called with `mutex` released, so a sink can change the threshold
    // or the sink list without locking that mutex twice. The copy also keeps a function alive
    // while it removes itself.
    std::vector<LogSink> sinks;
    {
        std::lock_guard lock(state().mutex);
        if (level < state().threshold) return;
        for (auto& [id, sink] : state().sinks) sinks.push_back(sink);
    }
    if (sinks.empty()) {
        // A string_view need not end in a zero byte, so the length is passed along.
        std::fprintf(stderr, "[%s] %.*s\n", log_level_name(level), static_cast<int>(message.size()),
                     message.data());
        return;
    }
    for (auto& sink : sinks) sink(level, message);
}

std::string format_message(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            size_t close = pattern.find('}', i + 1);
            // "{}" has nothing between the braces and stays as written.
            if (close != std::string_view::npos && close > i + 1) {
                size_t index = 0;
                bool digits = true;
                for (size_t k = i + 1; k < close; ++k) {
                    if (pattern[k] < '0' || pattern[k] > '9') {
                        digits = false;
                        break;
                    }
                    index = index * 10 + static_cast<size_t>(pattern[k] - '0');
                }
                // A number with no matching argument falls through and is copied literally. "{1}
                // of {0}" with "10" and "3" gives "3 of 10".
                if (digits && index < args.size()) {
                    out += *(args.begin() + index);
                    // Jumps past the placeholder, so braces inside an inserted text are not
                    // expanded in turn.
                    i = close;
                    continue;
                }
            }
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace engine
