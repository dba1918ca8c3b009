#pragma once
// The framework's log outputs, added to the engine's log (engine::add_log_sink) so engine,
// framework and game lines all reach them. Adding any sink turns off the engine's own
// stderr fallback, so the app adds both:
//   fw::StderrLog console;                          // "[warning] text"
//   fw::FileLog file(data_folder + "/parkpilot.log");
// Each removes its sink when destroyed. Both are safe to use from any thread.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/log.h"

namespace fw {

class StderrLog {
  public:
    StderrLog();
    ~StderrLog();
    StderrLog(const StderrLog&) = delete;
    StderrLog& operator=(const StderrLog&) = delete;

  private:
    int sink_ = 0;
};

// Appends "YYYY-MM-DD HH:MM:SS.mmm [level] text" lines (UTC) to a file, flushed per line.
// When a line would take the file past max_bytes, the file is renamed to path + ".1"
// (replacing the older one) and a new file is started, so the log never holds more than
// about twice max_bytes.
class FileLog {
  public:
    static constexpr const char* kFileName = "parkpilot.log";
    static constexpr uint64_t kDefaultMaxBytes = 1024 * 1024;

    // Opens (appending) the file at `path`; is_open() tells whether that worked (a failure
    // is written to the other sinks as an error line).
    explicit FileLog(std::string path, uint64_t max_bytes = kDefaultMaxBytes);
    ~FileLog();
    FileLog(const FileLog&) = delete;
    FileLog& operator=(const FileLog&) = delete;

    bool is_open() const;
    const std::string& path() const { return path_; }

    struct State;  // shared with the sink, which may outlive a call in flight

  private:
    std::string path_;
    std::shared_ptr<State> state_;
    int sink_ = 0;
};

}  // namespace fw
