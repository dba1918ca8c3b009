// The memory figures of the autoplay's memory lines.
#include "app/memory_figures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

constexpr double kMB = 1024.0 * 1024.0;

// In a sanitizer build the split adds up to the resident set, and a block the program
// holds shows in the live heap and in the resident set, until it is freed. Elsewhere there
// are no sanitizer figures.
TEST(MemoryFigures, SanitizerHeapTellsLiveBlocksAndAddsUpToTheResidentSet) {
    const std::optional<app::SanitizerHeap> before = app::ReadSanitizerHeap();
    if (!before) GTEST_SKIP() << "not a sanitizer build";
    const double resident = app::ResidentBytes();
    const double split = before->shadow + before->allocator + before->other;
    EXPECT_NEAR(split, resident, 0.05 * resident) << app::Describe(*before);
    EXPECT_GT(before->shadow, 0) << app::Describe(*before);
    EXPECT_GT(before->allocator, 0) << app::Describe(*before);
    EXPECT_GE(before->mapped, before->live);

    constexpr size_t kBlock = 8 * 1024 * 1024;
    auto block = std::make_unique<unsigned char[]>(kBlock);
    std::memset(block.get(), 1, kBlock);  // every page resident
    const std::optional<app::SanitizerHeap> held = app::ReadSanitizerHeap();
    ASSERT_TRUE(held);
    EXPECT_GE(held->live - before->live, 0.99 * kBlock) << app::Describe(*held);
    EXPECT_GE(held->other - before->other, 0.99 * kBlock) << "a large block lies outside "
                                                             "the small classes' region";
    block.reset();
    const std::optional<app::SanitizerHeap> freed = app::ReadSanitizerHeap();
    ASSERT_TRUE(freed);
    EXPECT_LE(freed->live, held->live - 0.99 * kBlock) << app::Describe(*freed);
}

TEST(MemoryFigures, DescribeNamesEveryFigureInMegabytes) {
    app::SanitizerHeap heap;
    heap.live = 9.84 * kMB;
    heap.mapped = 72.4 * kMB;
    heap.shadow = 12.9 * kMB;
    heap.allocator = 47.6 * kMB;
    heap.other = 102.5 * kMB;
    EXPECT_EQ(app::Describe(heap),
              "heap live 9.8 MB, mapped 72.4 MB; resident shadow 12.9 MB, allocator 47.6 MB, "
              "other 102.5 MB");
}

}  // namespace
