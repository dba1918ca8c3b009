// The engine log from several threads: a sink sees one line at a time, and once
// remove_log_sink has returned it is never called again, so its owner may go.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/log.h"

namespace {

TEST(Log, ASinkIsNeverCalledAfterItsRemovalNorByTwoThreadsAtOnce) {
    // A sink of the test's own for the whole test, so that no line goes to stderr.
    const int quiet = engine::add_log_sink([](engine::LogLevel, std::string_view) {});
    std::atomic<bool> stop{false};
    std::atomic<int> lateCalls{0}, overlaps{0};
    std::thread worker([&] {
        while (!stop.load()) engine::log_debug("from the worker");
    });
    const engine::LogLevel previous = engine::log_threshold();
    engine::set_log_threshold(engine::LogLevel::Debug);
    for (int round = 0; round < 2000; ++round) {
        struct Owner {
            std::atomic<bool> gone{false};
            std::atomic<int> inside{0};
        };
        auto owner = std::make_shared<Owner>();
        const int id = engine::add_log_sink([&, owner](engine::LogLevel, std::string_view) {
            if (owner->gone.load()) ++lateCalls;
            if (owner->inside.fetch_add(1) != 0) ++overlaps;
            owner->inside.fetch_sub(1);
        });
        engine::log_debug("from the main thread");
        engine::remove_log_sink(id);
        owner->gone.store(true);  // its owner would be destroyed here
    }
    stop.store(true);
    worker.join();
    engine::set_log_threshold(previous);
    engine::remove_log_sink(quiet);
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
}

}  // namespace
