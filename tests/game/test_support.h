#pragma once
// Shared helpers of the game tests.
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace game_test {

// Records every log line while alive (the lines still reach no other sink).
class LogCapture {
  public:
    LogCapture() {
        id_ = engine::add_log_sink([this](engine::LogLevel l, std::string_view m) {
            lines.emplace_back(l, std::string(m));
        });
    }
    ~LogCapture() { engine::remove_log_sink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Has(engine::LogLevel level, const std::string& message) const {
        for (auto& [l, m] : lines)
            if (l == level && m == message) return true;
        return false;
    }
    std::vector<std::pair<engine::LogLevel, std::string>> lines;

  private:
    int id_ = 0;
};

}  // namespace game_test
