#include "framework/runtime/instance_pool.h"

#include <gtest/gtest.h>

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
    fw::InstancePool<Item> pool;
};

TEST_F(InstancePoolTest, TakesTheLatestReleasedInstanceOfThatAsset) {
    Item& a1 = make("A", 1);
    Item& b = make("B", 2);
    Item& a2 = make("A", 3);
    pool.release(a1);
    pool.release(b);
    pool.release(a2);
    EXPECT_TRUE(pool.has_free("A"));
    EXPECT_FALSE(pool.has_free("C"));
    EXPECT_EQ(pool.take_free("A"), &a2);
    EXPECT_EQ(pool.take_free("A"), &a1);
    EXPECT_EQ(pool.take_free("A"), nullptr);
    EXPECT_FALSE(pool.has_free("A"));
    EXPECT_EQ(pool.pooled_count(), 1u);
    EXPECT_EQ(pool.instances().size(), 3u) << "taking from the pool keeps the instance";
}

TEST_F(InstancePoolTest, OverflowGivesBackTheOldestReleasedUntilWithinCapacity) {
    Item& first = make("A", 1);
    Item& second = make("B", 2);
    Item& third = make("A", 3);
    pool.release(first);
    pool.release(second);
    pool.release(third);
    EXPECT_EQ(pool.take_overflow(3), nullptr);
    std::unique_ptr<Item> gone = pool.take_overflow(1);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->tag, 1);
    gone = pool.take_overflow(1);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->tag, 2);
    EXPECT_EQ(pool.take_overflow(1), nullptr);
    ASSERT_EQ(pool.instances().size(), 1u);
    EXPECT_EQ(pool.instances()[0].get(), &third);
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
