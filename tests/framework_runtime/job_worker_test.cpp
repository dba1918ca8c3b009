/*
 * Checks the order of results and the stop of a worker that runs jobs on its own thread. Jobs go
 * in with push(), and the test's thread collects results with take_done().
 */
#include "framework/runtime/job_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace {

using Worker = fw::JobWorker<int, int>;

// Polls until `count` results came (or a generous limit passed: the test then fails).
std::vector<int> wait_for(Worker& worker, size_t count) {
    std::vector<int> all;
    for (int i = 0; i < 5000 && all.size() < count; ++i) {
        for (int d : worker.take_done()) all.push_back(d);
        if (all.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return all;
}

TEST(JobWorkerTest, RunsJobsInOrderWithMainThreadResultsAmongThem) {
    Worker worker([](const int& job) { return job * 10; });
    worker.push_done(-1);
    for (int job = 1; job <= 3; ++job) EXPECT_TRUE(worker.push(job));
    EXPECT_EQ(wait_for(worker, 4), (std::vector<int>{-1, 10, 20, 30}));
}

TEST(JobWorkerTest, StopDropsWaitingJobsAndTheRunningResultAndRefusesNewJobs) {
    std::promise<void> started;
    std::atomic<int> ran{0};
    Worker* self = nullptr;
    Worker worker([&](const int& job) {
        if (ran++ == 0) started.set_value();
        // The first job runs until stopping begins, as a transfer polling the flag does.
        while (job == 1 && !self->stop_flag()) std::this_thread::yield();
        return job;
    });
    // Must be set before the first push, as the running job reads the stop flag through it.
    self = &worker;
    worker.push(1);
    worker.push(2);
    // Waits until job 1 is really running, so stop() meets one running job and one still waiting.
    started.get_future().wait();
    worker.stop();
    EXPECT_TRUE(worker.stopped());
    EXPECT_EQ(ran.load(), 1) << "the waiting job never runs";
    EXPECT_TRUE(worker.take_done().empty()) << "the aborted job's result is dropped";
    EXPECT_FALSE(worker.push(3));
}

}  // namespace
