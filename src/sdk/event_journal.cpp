#include "sdk/event_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "engine/core/log.h"
#include "framework/runtime/curl_library.h"

namespace sdk {

namespace {

// How often a send in flight looks whether the journal is stopping.
constexpr int kStopCheckMs = 100;

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

bool WriteAll(int fd, std::string_view bytes, std::string& error) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Appends `bytes` to `path` whole or not at all: a write cut short (a full disk) is cut off
// again, so no half line stays to swallow the next one. A last line left without its end
// by an earlier run gets one first, for the same reason. False with `error` on failure.
bool AppendWhole(const std::string& path, std::string_view bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    char last = '\n';
    const bool needsEnd = before > 0 && ::pread(fd, &last, 1, before - 1) == 1 && last != '\n';
    bool ok = (!needsEnd || WriteAll(fd, "\n", error)) && WriteAll(fd, bytes, error);
    if (!ok && before >= 0 && ::ftruncate(fd, before) != 0) {
        // The cut-short line stays; ReadLines drops it as damaged.
    }
    if (::close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// Writes a new file `path` holding `bytes`, synced, so that it can replace the journal.
bool WriteNewFile(const std::string& path, std::string_view bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes, error);
    if (ok && ::fsync(fd) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// Reads the file's lines; a line that is not JSON (a write cut short) is dropped with a
// warning, so it can never block the lines after it.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (!nlohmann::json::accept(line)) {
            engine::log_warning("Event journal: a damaged line in '" + path + "' is dropped");
            continue;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

JournalSettings JournalSettings::FromEnvironment(const char* name) {
    JournalSettings s;
    if (const char* url = std::getenv(name)) s.collectorUrl = url;
    return s;
}

EventJournal::EventJournal(std::string filePath, JournalSettings settings)
    : path_(std::move(filePath)), settings_(std::move(settings)) {
    if (settings_.collectorUrl.empty()) return;
    pending_ = true;  // lines left from an earlier run go first
    sender_ = std::thread([this] { RunSender(); });
}

EventJournal::~EventJournal() {
    if (sender_.joinable()) {
        {
            std::lock_guard lock(wakeMutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        sender_.join();
    }
    std::lock_guard lock(fileMutex_);
    if (!WriteHeldLines())
        engine::log_error("Event journal: " + std::to_string(held_.size()) +
                          " events could not be written to '" + path_ + "' and are lost");
}

void EventJournal::Append(const nlohmann::json& record) {
    {
        std::lock_guard lock(fileMutex_);
        held_.push_back(record.dump() + '\n');
        if (held_.size() > kMaxHeldLines) {
            held_.erase(held_.begin());
            if (droppedHeld_++ == 0)
                engine::log_error("Event journal: too many events wait in memory for '" + path_ +
                                  "'; the oldest are lost");
        }
        WriteHeldLines();
    }
    {
        std::lock_guard lock(wakeMutex_);
        pending_ = true;
    }
    wake_.notify_all();
}

bool EventJournal::WriteHeldLines() {
    if (held_.empty()) return true;
    std::string bytes;
    for (const std::string& line : held_) bytes += line;
    std::string error;
    if (!AppendWhole(path_, bytes, error)) {
        if (!writeFailing_)
            engine::log_error("Event journal: cannot write '" + path_ + "' (" + error +
                              "); events wait in memory until it can be written");
        writeFailing_ = true;
        return false;
    }
    if (writeFailing_)
        engine::log_info("Event journal: '" + path_ + "' is written again; " +
                         std::to_string(held_.size()) + " waiting events saved");
    writeFailing_ = false;
    droppedHeld_ = 0;
    held_.clear();
    return true;
}

std::vector<std::string> EventJournal::PendingLines() const {
    std::lock_guard lock(fileMutex_);
    std::vector<std::string> lines = ReadLines(path_);
    for (const std::string& line : held_) lines.push_back(line.substr(0, line.size() - 1));
    return lines;
}

bool EventJournal::SendBatch(const std::vector<std::string>& lines) {
    std::string body;
    for (const std::string& l : lines) body += l + "\n";
    // libcurl is loaded here, on the sender's thread, at the first send.
    const fw::CurlLibrary* lib = fw::curl_library();
    if (!lib) return false;  // its one error line said why; the events stay on disk
    CURL* curl = lib->easy_init();
    if (!curl) return false;
    curl_slist* headers = lib->slist_append(nullptr, "Content-Type: application/x-ndjson");
    lib->easy_setopt(curl, CURLOPT_URL, settings_.collectorUrl.c_str());
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib->easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(settings_.requestTimeoutSeconds * 1000));
#if LIBCURL_VERSION_NUM >= 0x075700
    lib->easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);  // a stop never waits for a name lookup
#endif
    // Driven through a multi handle so that a stop can end the request at once.
    CURLM* multi = lib->multi_init();
    lib->multi_add_handle(multi, curl);
    CURLcode rc = CURLE_FAILED_INIT;
    bool stopped = false;
    for (int running = 1; running;) {
        if (lib->multi_perform(multi, &running) != CURLM_OK) break;
        if (!running) break;
        if (stopping_) {
            stopped = true;
            break;
        }
        lib->multi_poll(multi, nullptr, 0, kStopCheckMs, nullptr);
    }
    int left = 0;
    while (CURLMsg* m = lib->multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE) rc = m->data.result;
    long status = 0;
    lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib->multi_remove_handle(multi, curl);
    lib->multi_cleanup(multi);
    lib->slist_free_all(headers);
    lib->easy_cleanup(curl);
    if (stopped) {
        engine::log_info("Event journal: stopped while sending " + std::to_string(lines.size()) +
                         " events; they stay on disk");
        return false;
    }
    if (rc != CURLE_OK || status < 200 || status >= 300) {
        engine::log_warning(
            "Event journal: the collector did not take " + std::to_string(lines.size()) +
            " events (" +
            (rc != CURLE_OK ? lib->easy_strerror(rc) : "HTTP " + std::to_string(status)) +
            "); they stay on disk");
        return false;
    }
    return true;
}

bool EventJournal::SendPending() {
    if (settings_.collectorUrl.empty()) return PendingLines().empty();
    std::lock_guard sending(sendMutex_);
    for (;;) {
        if (stopping_) return false;
        std::vector<std::string> batch;
        {
            std::lock_guard lock(fileMutex_);
            WriteHeldLines();  // lines held back by a full disk go as soon as they are on disk
            batch = ReadLines(path_);
        }
        if (batch.empty()) return true;
        if (batch.size() > settings_.batchSize) batch.resize(settings_.batchSize);
        if (!SendBatch(batch)) return false;
        // Appends only add at the end, so the sent batch is still the file's first lines.
        // The rest goes to a new file that replaces the journal only once it is whole: a
        // full disk must not cut the unsent lines off (they would then be sent twice at
        // worst, never lost).
        std::lock_guard lock(fileMutex_);
        std::vector<std::string> lines = ReadLines(path_);
        const size_t drop = std::min(batch.size(), lines.size());
        std::string rest;
        for (size_t i = drop; i < lines.size(); ++i) rest += lines[i] + '\n';
        const std::string temp = path_ + ".tmp";
        std::string error;
        if (!WriteNewFile(temp, rest, error)) {
            std::remove(temp.c_str());
            engine::log_error("Event journal: cannot rewrite '" + path_ + "' (" + error +
                              "); the sent events stay in it");
            return false;
        }
        if (std::rename(temp.c_str(), path_.c_str()) != 0) {
            std::remove(temp.c_str());
            engine::log_error("Event journal: cannot replace '" + path_ + "'");
            return false;
        }
    }
}

void EventJournal::RunSender() {
    std::unique_lock lock(wakeMutex_);
    while (!stopping_) {
        wake_.wait(lock, [this] { return stopping_ || pending_; });
        if (stopping_) break;
        pending_ = false;
        lock.unlock();
        const bool allSent = SendPending();
        lock.lock();
        if (!allSent)
            wake_.wait_for(lock, std::chrono::duration<double>(settings_.retrySeconds),
                           [this] { return stopping_.load(); });
        if (!allSent) pending_ = true;
    }
}

}  // namespace sdk
