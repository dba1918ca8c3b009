/*
 * Checks which instance the pool hands out and which it gives up, using small tagged items. Added
 * items stay listed in instances() whether free or taken; release() makes one free, take_free()
 * picks the newest free one of an asset, and take_overflow() and remove() pass ownership back to
 * the caller.
 */
#include "framework/runtime/instance_pool.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

struct Item {
    std::string asset;
    int tag;
    const std::string& asset_name() const { return asset; }
};

class InstancePoolTest : public ::testing::Test {
  protected:
    Item& make(const char* asset, int tag) {
        return pool.add(std::make_unique<Item>(Item{asset, tag}));
    }
    // Instances of A (1), B (2) and A (3), released in that order.
    void release_three() {
        // A braced list is evaluated from left to right, so all three are added, as instances 0, 1
        // and 2, before the first is released.
        for (Item* item : {&make("A", 1), &make("B", 2), &make("A", 3)}) pool.release(*item);
    }
    Item& instance(size_t i) { return *pool.instances()[i]; }
    fw::InstancePool<Item> pool;
};

TEST_F(InstancePoolTest, TakesTheLatestReleasedInstanceOfThatAsset) {
    release_three();
    EXPECT_TRUE(pool.has_free("A"));
    EXPECT_FALSE(pool.has_free("C"));
    EXPECT_EQ(pool.take_free("A"), &instance(2));
    EXPECT_EQ(pool.take_free("A"), &instance(0));
    EXPECT_EQ(pool.take_free("A"), nullptr);
    EXPECT_FALSE(pool.has_free("A"));
    EXPECT_EQ(pool.pooled_count(), 1u);
    EXPECT_EQ(pool.instances().size(), 3u) << "taking from the pool keeps the instance";
}

TEST_F(InstancePoolTest, OverflowGivesBackTheOldestReleasedUntilWithinCapacity) {
    release_three();
    EXPECT_EQ(pool.take_overflow(3), nullptr);
    // Each call gives back at most one instance: with three free and room for one, it takes two
    // calls to get there, oldest first.
    std::unique_ptr<Item> gone = pool.take_overflow(1);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->tag, 1);
    gone = pool.take_overflow(1);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->tag, 2);
    EXPECT_EQ(pool.take_overflow(1), nullptr);
    ASSERT_EQ(pool.instances().size(), 1u);
    EXPECT_EQ(instance(0).tag, 3);
}

TEST_F(InstancePoolTest, RemoveTakesAnInstanceOutOfThePoolToo) {
    Item& pooled = make("A", 1);
    Item& shown = make("A", 2);
    pool.release(pooled);
    std::unique_ptr<Item> out = pool.remove(pooled);
    EXPECT_EQ(out.get(), &pooled);
    EXPECT_EQ(pool.take_free("A"), nullptr) << "a removed instance is never handed out";
    EXPECT_EQ(pool.remove(*out), nullptr) << "not one of the pool's instances any more";
    EXPECT_TRUE(pool.remove(shown));
    EXPECT_TRUE(pool.instances().empty());
}

}  // namespace
