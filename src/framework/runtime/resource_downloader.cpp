/*
 * Turns a list of files into jobs for a worker thread and leaves a result for each job. start()
 * gives every job its own copy of the limits and a shared hold on the batch's cancel flag and byte
 * counter, so run() needs no member of the downloader. run() fetches, verifies, inflates and
 * writes one file, and the first step that fails ends the job with a message.
 */
#include "framework/runtime/resource_downloader.h"

#include "framework/runtime/resource_store.h"
#include "framework/runtime/version_list.h"
#include "framework/runtime/web_fetch.h"

namespace fw {

ResourceDownloader::ResourceDownloader() : worker_([](const Job& job) { return run(job); }) {}

ResourceDownloader::~ResourceDownloader() {
    stop();
}

int ResourceDownloader::start(std::vector<ResourceDownload> files) {
    cancel();
    ++batch_;
    // Each batch gets a new flag and counter, since jobs of the previous batch may still hold the
    // old ones. Setting the old flag back to false would revive them, and their bytes would count
    // towards this batch.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    received_ = std::make_shared<std::atomic<int64_t>>(0);
    for (size_t i = 0; i < files.size(); ++i) {
        Job job{batch_,
                i,
                std::move(files[i]),
                timeout_seconds,
                low_speed_bytes,
                low_speed_seconds,
                cancel_,
                received_};
        // A job the worker refuses still yields a failed result, so no index of the batch goes
        // unanswered.
        if (!worker_.push(job)) worker_.push_done({batch_, i, false, "downloads are stopped"});
    }
    return batch_;
}

void ResourceDownloader::cancel() {
    if (cancel_) cancel_->store(true);
}

void ResourceDownloader::stop() {
    cancel();
    worker_.stop();
}

ResourceDownloader::Result ResourceDownloader::run(const Job& job) {
    Result r{job.batch, job.index, false, {}};
    if (job.cancel->load()) {
        r.error = "cancelled";
        return r;
    }
    const ResourceDownload& f = job.file;
    WebFetchRequest request;
    request.uri = f.uri;
    request.timeout_seconds = job.timeout_seconds;
    request.remote_only = true;
    request.max_bytes = f.zip_length;
    request.low_speed_bytes = job.low_speed_bytes;
    request.low_speed_seconds = job.low_speed_seconds;
    WebFetchResult fetched = web_fetch(request, job.cancel.get(), job.received.get());
    auto fail = [&](std::string why) {
        r.error = "'" + f.name + "' from '" + f.uri + "': " + why;
        return r;
    };
    if (!fetched.ok) return fail(fetched.error);
    if (static_cast<int64_t>(fetched.body.size()) != f.zip_length)
        return fail("wrong length: " + std::to_string(fetched.body.size()) + " bytes, " +
                    std::to_string(f.zip_length) + " expected");
    if (crc32_of(fetched.body) != f.zip_hash_code) return fail("wrong hash of the download");
    std::string plain;
    if (!zlib_inflate_exact(fetched.body, f.length, plain))
        return fail("it does not inflate to the " + std::to_string(f.length) + " bytes listed");
    if (crc32_of(plain) != f.hash_code) return fail("wrong hash of the inflated file");
    // Last look at the flag: once the write below begins, a cancel no longer stops this file.
    if (job.cancel->load()) return fail("cancelled");
    std::string error;
    if (!write_file_atomic(f.path, plain, error)) return fail(error);
    r.ok = true;
    return r;
}

}  // namespace fw
