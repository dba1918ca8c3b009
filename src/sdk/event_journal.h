#pragma once
// The event journal of the local analytics and attribution SDKs: every event is appended
// as one JSON line to a file, and, when a collector address is set, a sender thread POSTs
// the lines in batches (body: the lines, "application/x-ndjson") and removes a batch from
// the file only once the collector accepted it (a 2xx answer). Unsent lines stay on disk
// and go with a later attempt, also after a restart.
//
// Stopping never waits for the collector: the destructor ends a send in flight within a
// tenth of a second, and what was not sent stays in the file for the next start. A line
// that cannot be written (a full disk) is reported with an error, removed again if it was
// cut short, and kept in memory to be written ahead of the next one.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace sdk {

struct JournalSettings {
    std::string collectorUrl;  // "" keeps everything on disk
    size_t batchSize = 50;     // lines per POST
    double retrySeconds = 10;  // wait after a failed send, real time
    double requestTimeoutSeconds = 10;

    // The collector from the environment variable `name` (e.g. "PP_ANALYTICS_COLLECTOR").
    static JournalSettings FromEnvironment(const char* name);
};

class EventJournal {
  public:
    EventJournal(std::string filePath, JournalSettings settings);
    ~EventJournal();  // stops the sender; what was not sent stays in the file
    EventJournal(const EventJournal&) = delete;
    EventJournal& operator=(const EventJournal&) = delete;

    // Lines kept in memory while the file cannot be written; beyond that the oldest go.
    static constexpr size_t kMaxHeldLines = 10000;

    // Appends one record as a line (any thread) and wakes the sender.
    void Append(const nlohmann::json& record);
    // One send pass on the calling thread: batches until the file is empty or a send fails.
    // True when nothing is left to send.
    bool SendPending();
    // The lines waiting in the file.
    std::vector<std::string> PendingLines() const;
    const std::string& path() const { return path_; }

  private:
    bool SendBatch(const std::vector<std::string>& lines);
    void RunSender();
    // Writes the held lines to the file; false while it cannot. Under fileMutex_.
    bool WriteHeldLines();

    std::string path_;
    JournalSettings settings_;
    mutable std::mutex fileMutex_;  // every read and write of the file
    std::mutex sendMutex_;          // one send pass at a time
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::vector<std::string> held_;  // lines not yet written to the file, under fileMutex_
    bool writeFailing_ = false;      // under fileMutex_
    size_t droppedHeld_ = 0;         // under fileMutex_
    bool pending_ = false;
    std::atomic<bool> stopping_{false};  // set under wakeMutex_; read by a send in flight
    std::thread sender_;
};

}  // namespace sdk
