/*
 * Checks the event component, which passes argument objects from a firing caller to the handlers
 * subscribed under an event id. fire() queues an event for the next world.frame(), while
 * fire_now() delivers before it returns. Arguments are taken from a pool with acquire(), handed
 * over as unique_ptr, and cleared and pooled again after delivery. Other tests change the handler
 * list in the middle of a delivery, fire from several threads, and let subscriptions end by id, by
 * owner or with a scoped token.
 */
#include "framework/core/event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/node.h"
#include "framework/core/config.h"
#include "framework/core/data_table.h"
#include "framework/core/localization.h"

namespace {

class NumberEventArgs : public fw::GameEventArgs {
  public:
    static constexpr int EventId = fw::event_id_of("NumberEventArgs");
    int Id() const override { return EventId; }
    // Clear resets value but counts up clears, so a test can tell how often an object has been
    // through the pool.
    void Clear() override {
        value = 0;
        ++clears;
    }
    int value = 0;
    int clears = 0;
};

// A second id, used to show that handlers and pooled objects are kept apart by event type.
class OtherEventArgs : public fw::GameEventArgs {
  public:
    static constexpr int EventId = fw::event_id_of("OtherEventArgs");
    int Id() const override { return EventId; }
    void Clear() override {}
};

class EventTest : public ::testing::Test {
  protected:
    std::unique_ptr<NumberEventArgs> number(int v) {
        // The object may have been used before, so value is set after every acquire. The caller
        // owns it until it is moved into fire or fire_now.
        auto e = events.acquire<NumberEventArgs>();
        e->value = v;
        return e;
    }
    // Subscribes a handler that appends "<tag><value>" to `seen`.
    fw::EventComponent::Subscription record(std::string tag, const void* owner = nullptr) {
        return events.subscribe(
            NumberEventArgs::EventId,
            [this, tag](fw::EventSender, const fw::GameEventArgs& a) {
                seen.push_back(tag + std::to_string(static_cast<const NumberEventArgs&>(a).value));
            },
            owner);
    }

    engine::World world;
    fw::EventComponent& events = world.create_node("Framework").add_component<fw::EventComponent>();
    std::vector<std::string> seen;
};

TEST_F(EventTest, QueuedEventsWaitForTheNextFrameAndKeepTheirOrder) {
    record("a");
    // Only the address matters: the sender is passed through as a pointer that identifies the
    // source.
    int sender_tag = 0;
    const void* got_sender = nullptr;
    events.subscribe(NumberEventArgs::EventId,
                     [&](fw::EventSender s, const fw::GameEventArgs&) { got_sender = s; });
    events.fire(&sender_tag, number(1));
    events.fire(&sender_tag, number(2));
    events.fire(&sender_tag, number(3));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(events.queued_count(), 3u);

    world.frame(1.0 / 60);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_EQ(got_sender, &sender_tag);
    EXPECT_EQ(events.queued_count(), 0u);
}

TEST_F(EventTest, ImmediateFireIsDeliveredInsideTheCall) {
    record("a");
    events.fire(nullptr, number(1));
    // The immediate event overtakes the one already queued, which stays in the queue: a2 comes
    // first and a1 with the frame.
    events.fire_now(nullptr, number(2));
    EXPECT_EQ(seen, (std::vector<std::string>{"a2"}));
    world.frame(1.0 / 60);
    EXPECT_EQ(seen, (std::vector<std::string>{"a2", "a1"}));
}

TEST_F(EventTest, EventsFiredDuringDispatchWaitForTheFollowingUpdate) {
    events.subscribe(NumberEventArgs::EventId, [&](fw::EventSender, const fw::GameEventArgs& a) {
        const int v = static_cast<const NumberEventArgs&>(a).value;
        seen.push_back(std::to_string(v));
        // Each delivery queues the next number until 3. Draining the queue until it was empty
        // would show "1", "2", "3" after the first frame; instead each number takes a frame of its
        // own.
        if (v < 3) events.fire(nullptr, number(v + 1));
    });
    events.fire(nullptr, number(1));
    world.frame(1.0 / 60);
    EXPECT_EQ(seen, (std::vector<std::string>{"1"}));
    world.frame(1.0 / 60);
    world.frame(1.0 / 60);
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(EventTest, HandlersAddedDuringDeliveryHearOnlyLaterEvents) {
    bool added = false;
    events.subscribe(NumberEventArgs::EventId, [&](fw::EventSender, const fw::GameEventArgs&) {
        // The flag limits this to one extra handler, as the subscription runs during both
        // deliveries.
        if (!added) record("late");
        added = true;
    });
    events.fire_now(nullptr, number(1));
    // The new handler must miss the event that was being delivered when it was added, so "late1"
    // never appears.
    EXPECT_TRUE(seen.empty());
    events.fire_now(nullptr, number(2));
    EXPECT_EQ(seen, (std::vector<std::string>{"late2"}));
}

TEST_F(EventTest, HandlersRemovedDuringDeliveryAreNotCalledAgain) {
    fw::EventComponent::Subscription second = 0;
    fw::EventComponent::Subscription self = 0;
    // The first handler removes itself and the one after it, in the middle of a delivery.
    self =
        events.subscribe(NumberEventArgs::EventId, [&](fw::EventSender, const fw::GameEventArgs&) {
            seen.push_back("first");
            EXPECT_TRUE(events.unsubscribe(self));
            EXPECT_TRUE(events.unsubscribe(second));
        });
    second = record("second");
    record("third");
    events.fire_now(nullptr, number(1));
    // The second handler was still waiting for its turn when it was removed, so it must be
    // skipped, and the removals must not make the third one lose its turn.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "third1"}));
    events.fire_now(nullptr, number(2));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "third1", "third2"}));
    EXPECT_EQ(events.count(NumberEventArgs::EventId), 1);
}

TEST_F(EventTest, NestedImmediateFireInsideAHandler) {
    events.subscribe(OtherEventArgs::EventId, [&](fw::EventSender, const fw::GameEventArgs&) {
        seen.push_back("other");
        // The inner delivery is finished before this call returns, which puts "n7" between the two
        // lines of the outer handler.
        events.fire_now(nullptr, number(7));
        seen.push_back("other-end");
    });
    record("n");
    events.fire_now(nullptr, events.acquire<OtherEventArgs>());
    EXPECT_EQ(seen, (std::vector<std::string>{"other", "n7", "other-end"}));
}

TEST_F(EventTest, UnsubscribeByOwnerRemovesOnlyThatOwnersHandlers) {
    int owner_a = 0, owner_b = 0;
    record("a", &owner_a);
    record("b", &owner_b);
    events.subscribe(
        OtherEventArgs::EventId, [](fw::EventSender, const fw::GameEventArgs&) {}, &owner_a);
    // With an id given, only that owner's handlers for that id go, so the one for OtherEventArgs
    // is still there. unsubscribe_owner then removes what is left under the remaining ids.
    EXPECT_EQ(events.unsubscribe(NumberEventArgs::EventId, &owner_a), 1);
    EXPECT_EQ(events.count(OtherEventArgs::EventId), 1);
    EXPECT_EQ(events.unsubscribe_owner(&owner_a), 1);
    EXPECT_FALSE(events.check(OtherEventArgs::EventId));
    events.fire_now(nullptr, number(1));
    EXPECT_EQ(seen, (std::vector<std::string>{"b1"}));
}

TEST_F(EventTest, DeliveredArgumentsAreClearedAndReused) {
    // Kept to compare addresses. After delivery the object belongs to the pool, so its contents
    // should not be read through this pointer until it is acquired again.
    const NumberEventArgs* delivered = nullptr;
    events.subscribe(NumberEventArgs::EventId, [&](fw::EventSender, const fw::GameEventArgs& a) {
        delivered = static_cast<const NumberEventArgs*>(&a);
        EXPECT_EQ(delivered->value, 5);  // not cleared before the handlers ran
    });
    events.fire(nullptr, number(5));
    world.frame(1.0 / 60);
    EXPECT_EQ(events.pooled_count(), 1u);
    auto again = events.acquire<NumberEventArgs>();
    // The same address shows reuse, value 0 shows that it was reset, and clears at 1 shows that
    // this happened once between delivery and reuse.
    EXPECT_EQ(again.get(), delivered);
    EXPECT_EQ(again->value, 0);
    EXPECT_EQ(again->clears, 1);
    EXPECT_EQ(events.pooled_count(), 0u);
    // A different type never gets this object.
    auto other = events.acquire<OtherEventArgs>();
    EXPECT_NE(static_cast<void*>(other.get()), static_cast<const void*>(delivered));
}

TEST_F(EventTest, QueuedFireFromManyThreadsLosesNothing) {
    // A plain int is enough, since handlers run inside world.frame() on the main thread. The
    // workers share only acquire and fire, which therefore must cope with concurrent calls.
    int total = 0;
    events.subscribe(NumberEventArgs::EventId, [&](fw::EventSender, const fw::GameEventArgs& a) {
        total += static_cast<const NumberEventArgs&>(a).value;
    });
    constexpr int kThreads = 4, kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                auto e = events.acquire<NumberEventArgs>();
                e->value = 1;
                events.fire(nullptr, std::move(e));
            }
        });
    // The main thread keeps dispatching while the workers fire.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (total < kThreads * kPerThread && std::chrono::steady_clock::now() < deadline)
        world.frame(1.0 / 60);
    for (auto& t : threads) t.join();
    // Once the workers have joined, nothing more can be queued, so this frame picks up whatever
    // the loop left behind. The total must be exactly 4 * 500 = 2000, which would also reveal an
    // event delivered twice.
    world.frame(1.0 / 60);
    EXPECT_EQ(total, kThreads * kPerThread);
}

// The token owns its handler: moved, it keeps it; reset, replaced or gone, the handler goes.
TEST_F(EventTest, AScopedSubscriptionLastsAsLongAsItsToken) {
    // Builds handlers that differ only in their tag, so the text in seen tells which token's
    // handler ran.
    auto handler = [this](std::string tag) {
        return [this, tag](fw::EventSender, const fw::GameEventArgs& a) {
            seen.push_back(tag + std::to_string(static_cast<const NumberEventArgs&>(a).value));
        };
    };
    {
        fw::EventSubscription a = events.subscribe_scoped(NumberEventArgs::EventId, handler("a"));
        EXPECT_TRUE(a.active());
        fw::EventSubscription moved(std::move(a));
        EXPECT_FALSE(a.active());
        EXPECT_TRUE(moved.active());
        events.fire_now(nullptr, number(1));
        EXPECT_EQ(seen, std::vector<std::string>{"a1"}) << "moved, heard once";

        // The new handler is subscribed before the assignment releases the old one. Only "b2"
        // follows, and the count of 1 shows that handler a is gone.
        moved = events.subscribe_scoped(NumberEventArgs::EventId, handler("b"));
        events.fire_now(nullptr, number(2));
        EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b2"})) << "replaced";
        EXPECT_EQ(events.count(NumberEventArgs::EventId), 1);
    }
    EXPECT_EQ(events.count(NumberEventArgs::EventId), 0) << "gone with the token";

    // Reset during a delivery, a later handler is not called even for that event.
    fw::EventSubscription later;
    fw::EventSubscription first =
        events.subscribe_scoped(NumberEventArgs::EventId,
                                [&](fw::EventSender, const fw::GameEventArgs&) { later.reset(); });
    // Subscribed after first, so its turn comes second. The other lambda holds the token by
    // reference and sees the value assigned here when it resets it.
    later = events.subscribe_scoped(NumberEventArgs::EventId, handler("later"));
    events.fire_now(nullptr, number(3));
    // Still just "a1" and "b2": the handler was reset before its turn in this very delivery.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FALSE(later.active());
    EXPECT_EQ(events.subscribe_scoped(NumberEventArgs::EventId, nullptr).active(), false)
        << "an empty handler gives an empty token";
}

TEST(EventComponentLife, TokensOutlivingThePoolDoNothing) {
    engine::World world;
    auto& node = world.create_node("Framework");
    auto& events = node.add_component<fw::EventComponent>();
    int delivered = 0;
    fw::EventSubscription token = events.subscribe_scoped(
        NumberEventArgs::EventId, [&](fw::EventSender, const fw::GameEventArgs&) { ++delivered; });
    // The token is still alive here, so it must find out that the component is gone without
    // touching its memory, both in active() and in reset().
    node.destroy();
    world.frame(1.0 / 60);  // the pool's memory goes
    EXPECT_FALSE(token.active());
    token.reset();
    EXPECT_EQ(delivered, 0);
}

TEST(EventIds, FrameworkEventClassesHaveDistinctStableIds) {
    // Evaluated at compile time: the id is the hash of the class name, so renaming the class
    // changes its id unless the string stays.
    static_assert(fw::event_id_of("LoadConfigSuccessEventArgs") ==
                  fw::LoadConfigSuccessEventArgs::EventId);
    const std::vector<int> ids = {
        fw::LoadConfigSuccessEventArgs::EventId,     fw::LoadConfigFailureEventArgs::EventId,
        fw::LoadDataTableSuccessEventArgs::EventId,  fw::LoadDataTableFailureEventArgs::EventId,
        fw::LoadDictionarySuccessEventArgs::EventId, fw::LoadDictionaryFailureEventArgs::EventId,
    };
    // Ids are hashes, so two names could collide. Each pair is compared once, 15 pairs for six
    // ids.
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]) << i << "," << j;
    // 32-bit FNV-1a of "a" (a fixed value: ids must not change between runs or builds).
    EXPECT_EQ(static_cast<uint32_t>(fw::event_id_of("a")), 0xE40C292Cu);
}

TEST(EventComponentLife, PublishesItselfAsWorldServiceWhileAlive) {
    engine::World world;
    auto& node = world.create_node("Framework");
    auto& events = node.add_component<fw::EventComponent>();
    EXPECT_EQ(world.service<fw::EventComponent>(), &events);
    int delivered = 0;
    events.subscribe(NumberEventArgs::EventId,
                     [&](fw::EventSender, const fw::GameEventArgs&) { ++delivered; });
    // Left in the queue on purpose: the component is destroyed before a frame could deliver it,
    // and a pending event must simply be dropped.
    events.fire(nullptr, events.acquire<NumberEventArgs>());
    node.destroy();
    // The service entry is withdrawn by destroy() itself, before the next frame, so nobody can
    // look up a component that is about to go.
    EXPECT_EQ(world.service<fw::EventComponent>(), nullptr);
    world.frame(1.0 / 60);  // the system is gone with it: nothing runs, nothing crashes
    EXPECT_EQ(delivered, 0);
}

}  // namespace
