#pragma once
// One worker thread that runs queued jobs one after another (web transfers, downloads) and
// keeps their results until the main thread takes them at its update. The thread starts
// with the first job.
//
// Stopping drops the waiting jobs, raises `stop_flag()` for the running job to abort on,
// discards that job's result and joins the thread; nothing is queued afterwards. Push,
// take and stop belong to the owner's (main) thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace fw {

template <class Job, class Done>
class JobWorker {
  public:
    using Run = std::function<Done(const Job&)>;

    // `run` is called on the worker thread.
    explicit JobWorker(Run run) : run_(std::move(run)) {}
    ~JobWorker() { stop(); }
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Queues a job; false (the job dropped) once stopped.
    bool push(Job job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return false;
            jobs_.push_back(std::move(job));
        }
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        wake_.notify_one();
        return true;
    }

    // A result made without running a job (a refused one), delivered with the others.
    void push_done(Done done) {
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(done));
    }

    // The results so far, in the order they came.
    std::vector<Done> take_done() {
        std::vector<Done> out;
        std::lock_guard lock(mutex_);
        out.swap(done_);
        return out;
    }

    bool stopped() const { return stopping_; }
    // True once stopping began; the running job polls it to abort.
    const std::atomic<bool>& stop_flag() const { return stopping_; }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

  private:
    void loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            Done done = run_(job);
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            done_.push_back(std::move(done));
        }
    }

    Run run_;
    std::mutex mutex_;  // guards jobs_ and done_
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Done> done_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace fw
