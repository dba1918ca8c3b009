#pragma once
// Downloads of updatable resource files on a worker thread, one after another: each file
// arrives zlib-compressed, is checked for its compressed length and CRC32, inflated and
// checked again, and only then written into place (write_file_atomic). Anything that does
// not match is never written. http and https only; certificates are checked on https.
//
// Files are started in batches; cancelling a batch aborts its running transfer and skips
// the rest. Results are taken by the owner's (main) thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/runtime/job_worker.h"

namespace fw {

struct ResourceDownload {
    std::string name;  // for messages
    std::string uri;
    std::string path;  // where the checked, inflated bytes go
    int64_t length = 0;
    int32_t hash_code = 0;
    int64_t zip_length = 0;
    int32_t zip_hash_code = 0;
};

class ResourceDownloader {
  public:
    struct Result {
        int batch = 0;
        size_t index = 0;  // in the batch's list
        bool ok = false;
        std::string error;
    };

    ResourceDownloader();
    ~ResourceDownloader();
    ResourceDownloader(const ResourceDownloader&) = delete;
    ResourceDownloader& operator=(const ResourceDownloader&) = delete;

    // Real seconds one file may take, and the slowest rate kept up (bytes a second over
    // `low_speed_seconds`) before it fails. Apply to batches started afterwards.
    double timeout_seconds = 300;
    long low_speed_bytes = 256;
    long low_speed_seconds = 20;

    // Starts a batch (cancelling the one running); returns its id.
    int start(std::vector<ResourceDownload> files);
    void cancel();
    // Stops for good: cancels and joins the worker.
    void stop();
    std::vector<Result> take_done() { return worker_.take_done(); }
    // Compressed bytes the current batch has received so far (finished and running files).
    int64_t received() const { return received_ ? received_->load() : 0; }

  private:
    struct Job {
        int batch;
        size_t index;
        ResourceDownload file;
        double timeout_seconds;
        long low_speed_bytes, low_speed_seconds;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<std::atomic<int64_t>> received;
    };
    static Result run(const Job& job);

    int batch_ = 0;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::shared_ptr<std::atomic<int64_t>> received_;
    JobWorker<Job, Result> worker_;
};

}  // namespace fw
