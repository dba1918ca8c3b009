#pragma once
// Downloads of files into the user data folder over libcurl (http and https; redirects
// only to those), one after another on a worker thread.
//
// A file arrives as "<path>.download" beside its place, is synced to disk and then renamed
// over the place in one step, so the file at the place is always either the old one or
// the whole new one, never a part. A failed or aborted download removes its partial file
// and leaves the place as it was. Progress, success and failure reach the event pool on the
// main thread at the component's framework update (Phase::Framework, order 16) as
// DownloadUpdateEventArgs, DownloadSuccessEventArgs and DownloadFailureEventArgs with the
// download's user data (download_events.h).
//
// Places are paths relative to the user data folder (world service fw::DataFolder, or
// set_folder); an absolute path or one climbing out with ".." is refused, so an address or
// a list from a server can never make it write elsewhere. Destroying the component aborts
// the running download and drops the waiting ones (their partial files are removed).
// World service fw::DownloadComponent while alive.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "framework/core/params.h"
#include "framework/runtime/job_worker.h"

namespace engine {
class ComponentRegistry;
}

namespace fw {

class DownloadComponent : public engine::Component {
  public:
    DownloadComponent();
    ~DownloadComponent() override;

    // Seconds one download may take before it fails (default 300; template field
    // "timeout_seconds"). Applies to downloads added afterwards.
    double timeout_seconds = 300;

    // The folder places are relative to; empty: the DataFolder service's path.
    void set_folder(std::string folder) { folder_ = std::move(folder); }
    std::string folder() const;

    // Queues a download of `uri` to `relative_path` below the folder; returns its serial id
    // (1, 2, ...). A refused place or a missing folder is reported as a failure at the next
    // update like any failed transfer.
    int add_download(std::string_view relative_path, std::string uri, UserData user_data = {});

    // Downloads added and not yet reported as done.
    size_t pending_count() const { return user_data_.size(); }

    // Delivers progress and results. The framework phase calls it each frame.
    void update();

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    struct Job {
        int serial;
        std::string path;
        std::string uri;
        double timeout_seconds;
    };
    struct Done {
        int serial;
        std::string path;
        std::string uri;
        bool ok;
        int64_t length;
        std::string error;
    };
    Done run_tracked(const Job& job);
    Done run(const Job& job);
    void report_failure(int serial, std::string path, std::string uri, std::string error);

    std::string folder_;
    int next_serial_ = 1;
    std::map<int, UserData> user_data_;       // main thread only
    std::map<int, int64_t> reported_length_;  // main thread only
    engine::World::SystemId system_ = 0;

    std::mutex progress_mutex_;  // guards the current_ fields
    int current_serial_ = 0;     // the download on the worker, 0 when none
    int64_t current_length_ = 0;
    std::string current_path_, current_uri_;
    JobWorker<Job, Done> worker_;  // after what its jobs use
};

void register_download_component(engine::ComponentRegistry& registry);

}  // namespace fw
