#pragma once
// Shared helpers of the framework core tests: a log capture, an in-memory asset source and a
// world with the framework root node.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/memory_assets.h"

namespace fwtest {

// Collects every log line while it lives (lines still reach no other sink's stderr).
class LogCapture {
  public:
    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    LogCapture() {
        previous_ = engine::log_threshold();
        engine::set_log_threshold(engine::LogLevel::Debug);
        sink_ = engine::add_log_sink([this](engine::LogLevel level, std::string_view text) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(text)});
        });
    }
    ~LogCapture() {
        engine::remove_log_sink(sink_);
        engine::set_log_threshold(previous_);
    }
    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // True when a line of that level equals `text` exactly.
    bool has(engine::LogLevel level, std::string_view text) const {
        for (auto& l : lines())
            if (l.level == level && l.text == text) return true;
        return false;
    }
    // True when a line of that level contains `part`.
    bool has_part(engine::LogLevel level, std::string_view part) const {
        for (auto& l : lines())
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }
    size_t count(engine::LogLevel level) const {
        size_t n = 0;
        for (auto& l : lines()) n += l.level == level;
        return n;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    int sink_ = 0;
    engine::LogLevel previous_;
};

using test_support::MemoryAssets;

// A fresh empty folder below the system temp folder, removed with its content at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fwcore-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

}  // namespace fwtest
