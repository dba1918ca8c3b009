/*
 * Sends log messages to stderr or to a size-limited file, through sinks added to the engine's log.
 * FileLog's sink is a lambda holding the shared State, so every message goes through State::write,
 * which formats, rotates when needed, writes and flushes under one mutex. The constructor opens
 * the file before adding the sink, and adds no sink when the open fails.
 */
#include "framework/core/file_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace fw {

StderrLog::StderrLog() {
    sink_ = engine::add_log_sink([](engine::LogLevel level, std::string_view message) {
        // A string_view need not end in a null character, so the length is passed as the
        // precision.
        std::fprintf(stderr, "[%s] %.*s\n", engine::log_level_name(level),
                     static_cast<int>(message.size()), message.data());
    });
}

StderrLog::~StderrLog() {
    engine::remove_log_sink(sink_);
}

struct FileLog::State {
    std::mutex mutex;
    std::string path;
    uint64_t max_bytes = 0;
    std::FILE* file = nullptr;
    uint64_t size = 0;

    bool open_file() {
        file = std::fopen(path.c_str(), "ab");
        if (!file) return false;
        std::error_code ec;
        const auto existing = std::filesystem::file_size(path, ec);
        // Append mode continues an existing file, so counting starts from its size on disk, or
        // from 0 when that can't be read.
        size = ec ? 0 : existing;
        return true;
    }
    // Moves the full file to path.1 and starts an empty one.
    void rotate() {
        std::fclose(file);
        file = nullptr;
        std::error_code ec;
        std::filesystem::rename(path, path + ".1", ec);
        // A failed rename is ignored: this then reopens the same file and appends to it.
        open_file();
    }
    void write(engine::LogLevel level, std::string_view message) {
        std::lock_guard lock(mutex);
        if (!file) return;
        const auto now = std::chrono::system_clock::now();
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
            1000;
        std::tm tm{};
        gmtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        char prefix[64];
        const int prefix_len = std::snprintf(prefix, sizeof prefix, "%s.%03d [%s] ", stamp,
                                             static_cast<int>(ms), engine::log_level_name(level));
        const uint64_t line_bytes = static_cast<uint64_t>(prefix_len) + message.size() + 1;
        // An empty file takes even an oversized line. With max_bytes 100 and size 80, a 20-byte
        // line fits and a 21-byte line rotates first.
        if (size > 0 && size + line_bytes > max_bytes) {
            rotate();
            if (!file) return;
        }
        std::fwrite(prefix, 1, static_cast<size_t>(prefix_len), file);
        std::fwrite(message.data(), 1, message.size(), file);
        std::fputc('\n', file);
        std::fflush(file);  // a crash right after must not lose the line that explains it
        size += line_bytes;
    }
    ~State() {
        if (file) std::fclose(file);
    }
};

FileLog::FileLog(std::string path, uint64_t max_bytes)
    : path_(std::move(path)), state_(std::make_shared<State>()) {
    state_->path = path_;
    state_->max_bytes = max_bytes;
    if (!state_->open_file()) {
        engine::log_error(engine::format_message("Can not open log file '{0}'.", {path_}));
        return;
    }
    sink_ = engine::add_log_sink(
        [state = state_](engine::LogLevel level, std::string_view m) { state->write(level, m); });
}

FileLog::~FileLog() {
    // 0 means no sink was added because the file did not open.
    if (sink_) engine::remove_log_sink(sink_);
}

bool FileLog::is_open() const {
    std::lock_guard lock(state_->mutex);
    return state_->file != nullptr;
}

}  // namespace fw
