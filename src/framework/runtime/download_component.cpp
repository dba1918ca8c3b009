#include "framework/runtime/download_component.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/system_order.h"
#include "engine/core/templates.h"
#include "framework/core/event.h"
#include "framework/core/self_service.h"
#include "framework/core/setting_component.h"
#include "framework/runtime/curl_library.h"
#include "framework/runtime/download_events.h"
#include "framework/runtime/sync_folder.h"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPartSuffix = ".download";

// A place below the folder: relative, naming a file, never climbing out.
bool is_safe_relative_path(std::string_view text) {
    const fs::path p(text);
    if (text.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory() ||
        !p.has_filename())
        return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

struct Sink {
    std::FILE* file;
    std::mutex* mutex;
    int64_t* length;
    bool write_failed = false;
};

size_t write_part(char* data, size_t size, size_t count, void* out) {
    auto* sink = static_cast<Sink*>(out);
    const size_t n = size * count;
    if (std::fwrite(data, 1, n, sink->file) != n) {
        sink->write_failed = true;
        return 0;  // aborts the transfer
    }
    std::lock_guard lock(*sink->mutex);
    *sink->length += static_cast<int64_t>(n);
    return n;
}

int check_stop(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}

}  // namespace

DownloadComponent::DownloadComponent()
    : worker_([this](const Job& job) { return run_tracked(job); }) {}

DownloadComponent::~DownloadComponent() {
    worker_.stop();
}

void DownloadComponent::on_created() {
    publish_service(world(), this);
    system_ = world().add_system(
        engine::Phase::Framework, [this] { update(); }, engine::system_order::kDownloads);
}

void DownloadComponent::on_destroy() {
    worker_.stop();
    world().remove_system(system_);
    withdraw_service(world(), this);
    user_data_.clear();
    reported_length_.clear();
}

std::string DownloadComponent::folder() const {
    if (!folder_.empty()) return folder_;
    const DataFolder* data = world().service<DataFolder>();
    return data ? data->path : std::string();
}

int DownloadComponent::add_download(std::string_view relative_path, std::string uri,
                                    UserData user_data) {
    const int serial = next_serial_++;
    user_data_.emplace(serial, std::move(user_data));
    const std::string base = folder();
    const std::string path =
        base.empty() ? std::string(relative_path) : (fs::path(base) / relative_path).string();
    if (base.empty()) {
        report_failure(serial, path, std::move(uri), "there is no data folder");
    } else if (!is_safe_relative_path(relative_path)) {
        report_failure(serial, path, std::move(uri),
                       "the place must be a file path inside the data folder");
    } else if (!worker_.push({serial, path, uri, timeout_seconds})) {
        report_failure(serial, path, std::move(uri), "downloads are not available");
    }
    return serial;
}

void DownloadComponent::report_failure(int serial, std::string path, std::string uri,
                                       std::string error) {
    worker_.push_done({serial, std::move(path), std::move(uri), false, 0, std::move(error)});
}

// On the worker: the running download's progress is what update() reports.
DownloadComponent::Done DownloadComponent::run_tracked(const Job& job) {
    {
        std::lock_guard lock(progress_mutex_);
        current_serial_ = job.serial;
        current_length_ = 0;
        current_path_ = job.path;
        current_uri_ = job.uri;
    }
    Done done = run(job);
    std::lock_guard lock(progress_mutex_);
    current_serial_ = 0;
    return done;
}

DownloadComponent::Done DownloadComponent::run(const Job& job) {
    Done done{job.serial, job.path, job.uri, false, 0, {}};
    const fs::path place(job.path);
    const std::string part = job.path + kPartSuffix;
    std::error_code ec;
    fs::create_directories(place.parent_path(), ec);
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (!file) {
        done.error = "cannot write '" + part + "'";
        return done;
    }
    const CurlLibrary* lib = curl_library();
    CURL* curl = lib ? lib->easy_init() : nullptr;
    if (!curl) {
        std::fclose(file);
        fs::remove(part, ec);
        done.error = lib ? "cannot start a transfer" : curl_library_error();
        return done;
    }
    Sink sink{file, &progress_mutex_, &current_length_};
    char error_text[CURL_ERROR_SIZE] = {};
    lib->easy_setopt(curl, CURLOPT_URL, job.uri.c_str());
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);     // no SIGALRM on worker threads
    lib->easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an error page is not the file
    lib->easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(job.timeout_seconds * 1000));
    lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_part);
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_stop);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &worker_.stop_flag());
    const CURLcode code = lib->easy_perform(curl);
    lib->easy_cleanup(curl);

    // The bytes reach the disk before the rename makes them the file.
    bool ok = code == CURLE_OK && !sink.write_failed;
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok) {
        fs::rename(part, place, ec);
        ok = !ec;
        if (ec) done.error = "cannot put the file in place: " + ec.message();
        sync_folder(place.parent_path());
    } else if (sink.write_failed) {
        done.error = "cannot write '" + part + "'";
    } else if (code != CURLE_OK) {
        done.error = error_text[0] ? error_text : lib->easy_strerror(code);
    } else {
        done.error = "cannot write '" + part + "'";
    }
    if (!ok) {
        fs::remove(part, ec);
        return done;
    }
    done.ok = true;
    std::error_code size_ec;
    const auto size = fs::file_size(place, size_ec);
    done.length = size_ec ? 0 : static_cast<int64_t>(size);
    return done;
}

void DownloadComponent::update() {
    // Results first: a download finishes (clearing the progress) before its result is
    // queued, so the progress read below never belongs to a result already taken.
    std::vector<Done> done = worker_.take_done();
    int serial = 0;
    int64_t length = 0;
    std::string path, uri;
    {
        std::lock_guard lock(progress_mutex_);
        serial = current_serial_;
        length = current_length_;
        if (serial) {
            path = current_path_;
            uri = current_uri_;
        }
    }
    auto* events = world().service<EventComponent>();
    if (serial && length > reported_length_[serial] && user_data_.count(serial)) {
        reported_length_[serial] = length;
        if (events) {
            auto args = events->acquire<DownloadUpdateEventArgs>();
            args->serial_id = serial;
            args->download_path = std::move(path);
            args->download_uri = std::move(uri);
            args->current_length = length;
            args->user_data = user_data_[serial];
            events->fire_now(this, std::move(args));
            if (is_destroyed()) return;  // a handler tore the framework down
        }
    }
    for (Done& d : done) {
        auto it = user_data_.find(d.serial);
        if (it == user_data_.end()) continue;
        UserData user_data = std::move(it->second);
        user_data_.erase(it);
        reported_length_.erase(d.serial);
        if (!d.ok)
            engine::log_warning("Download of '" + d.uri + "' to '" + d.path +
                                "' failed: " + d.error);
        if (!events) continue;
        if (d.ok) {
            auto args = events->acquire<DownloadSuccessEventArgs>();
            args->serial_id = d.serial;
            args->download_path = std::move(d.path);
            args->download_uri = std::move(d.uri);
            args->current_length = d.length;
            args->user_data = std::move(user_data);
            events->fire_now(this, std::move(args));
        } else {
            auto args = events->acquire<DownloadFailureEventArgs>();
            args->serial_id = d.serial;
            args->download_path = std::move(d.path);
            args->download_uri = std::move(d.uri);
            args->error_message = std::move(d.error);
            args->user_data = std::move(user_data);
            events->fire_now(this, std::move(args));
        }
        if (is_destroyed()) return;
    }
}

void register_download_component(engine::ComponentRegistry& registry) {
    registry.add<DownloadComponent>("DownloadComponent")
        .field("timeout_seconds", &DownloadComponent::timeout_seconds);
}

}  // namespace fw
