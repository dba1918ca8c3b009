#include "sdk/event_journal.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/core/log.h"

namespace sdk {

namespace {

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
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
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        engine::log_error("Event journal: libcurl does not start; events stay on disk");
        settings_.collectorUrl.clear();
        return;
    }
    pending_ = true;  // lines left from an earlier run go first
    sender_ = std::thread([this] { RunSender(); });
}

EventJournal::~EventJournal() {
    if (!sender_.joinable()) return;
    {
        std::lock_guard lock(wakeMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    sender_.join();
    curl_global_cleanup();
}

void EventJournal::Append(const nlohmann::json& record) {
    {
        std::lock_guard lock(fileMutex_);
        std::ofstream out(path_, std::ios::binary | std::ios::app);
        out << record.dump() << '\n';
        if (!out) engine::log_error("Event journal: cannot write '" + path_ + "'");
    }
    {
        std::lock_guard lock(wakeMutex_);
        pending_ = true;
    }
    wake_.notify_all();
}

std::vector<std::string> EventJournal::PendingLines() const {
    std::lock_guard lock(fileMutex_);
    return ReadLines(path_);
}

bool EventJournal::SendBatch(const std::vector<std::string>& lines) {
    std::string body;
    for (const std::string& l : lines) body += l + "\n";
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-ndjson");
    curl_easy_setopt(curl, CURLOPT_URL, settings_.collectorUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(settings_.requestTimeoutSeconds * 1000));
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK || status < 200 || status >= 300) {
        engine::log_warning(
            "Event journal: the collector did not take " + std::to_string(lines.size()) +
            " events (" +
            (rc != CURLE_OK ? curl_easy_strerror(rc) : "HTTP " + std::to_string(status)) +
            "); they stay on disk");
        return false;
    }
    return true;
}

bool EventJournal::SendPending() {
    if (settings_.collectorUrl.empty()) return PendingLines().empty();
    std::lock_guard sending(sendMutex_);
    for (;;) {
        std::vector<std::string> batch = PendingLines();
        if (batch.empty()) return true;
        if (batch.size() > settings_.batchSize) batch.resize(settings_.batchSize);
        if (!SendBatch(batch)) return false;
        // Appends only add at the end, so the sent batch is still the file's first lines.
        std::lock_guard lock(fileMutex_);
        std::vector<std::string> lines = ReadLines(path_);
        const size_t drop = std::min(batch.size(), lines.size());
        const std::string temp = path_ + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            for (size_t i = drop; i < lines.size(); ++i) out << lines[i] << '\n';
            if (!out) {
                engine::log_error("Event journal: cannot rewrite '" + path_ + "'");
                return false;
            }
        }
        if (std::rename(temp.c_str(), path_.c_str()) != 0) {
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
                           [this] { return stopping_; });
        if (!allSent) pending_ = true;
    }
}

}  // namespace sdk
