#pragma once
// The event pool: typed event arguments identified by one integer id per class, handlers
// that take the sender and the arguments, and two ways to fire:
//   fire(sender, args)      queued; delivered on the main thread at the framework's next
//                           update (the events system, Phase::Framework order 10), in the
//                           order fired. Safe to call from any thread.
//   fire_now(sender, args)  delivered at once, on the calling thread (main thread only).
// Argument objects come from a pool (acquire<T>()); after delivery the pool runs Clear()
// on them and keeps them for reuse, so a handler must not keep a pointer to its arguments.
//
// An event class:
//   class UserDataChangedEventArgs : public fw::GameEventArgs {
//   public:
//       static constexpr int EventId = fw::event_id_of("UserDataChangedEventArgs");
//       int Id() const override { return EventId; }
//       void Clear() override { ... }
//   };
//
// Lifetimes: a handler that captures its owner (a component's `this`) must end with it.
// subscribe_scoped returns an EventSubscription, a move-only token that unsubscribes when it
// is reset or destroyed; an owner holds it as a member and resets it in its destroyed hook,
// so no event reaches the owner once it is destroyed, whoever destroys it. The token may
// outlive the pool (it then does nothing). The id-based subscribe/unsubscribe remain for
// callers that manage the handler's life themselves.
//
// Subscribing and unsubscribing inside a handler is safe: a handler added during a delivery
// first hears the next event; a handler removed during a delivery is not called again, not
// even for the event being delivered.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"

namespace fw {

// A stable event id from the event class's name (32-bit FNV-1a, as an int). Two classes
// must not share a name; ids are the same in every run and on every platform.
constexpr int event_id_of(std::string_view class_name) {
    uint32_t h = 2166136261u;
    for (char c : class_name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

class GameEventArgs {
  public:
    virtual ~GameEventArgs() = default;
    // The id of the event class (its static EventId).
    virtual int Id() const = 0;
    // Resets every field to its default; runs when the pool takes the object back.
    virtual void Clear() = 0;
};

// Who fired an event: an identity only (compare it with a known object), may be null.
using EventSender = const void*;
using EventHandler = std::function<void(EventSender sender, const GameEventArgs& args)>;
using EventArgsPtr = std::unique_ptr<GameEventArgs>;

class EventComponent;

// One handler's subscription, ended when the token is reset, moved over or destroyed.
class EventSubscription {
  public:
    EventSubscription() = default;
    ~EventSubscription() { reset(); }
    EventSubscription(EventSubscription&& other) noexcept;
    EventSubscription& operator=(EventSubscription&& other) noexcept;
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;

    // Unsubscribes now (when the pool still lives); the token is then empty.
    void reset();
    // Whether the handler is still subscribed (token held, pool alive, not removed).
    bool active() const;

  private:
    friend class EventComponent;
    EventSubscription(std::weak_ptr<EventComponent*> pool, int64_t id)
        : pool_(std::move(pool)), id_(id) {}
    std::weak_ptr<EventComponent*> pool_;  // expires with the pool
    int64_t id_ = 0;
};

// The framework's event pool, a component of the framework root node. It registers itself
// as the world service fw::EventComponent while it lives.
class EventComponent : public engine::Component {
  public:
    using Subscription = int64_t;  // 0 is never a valid subscription

    EventComponent();
    ~EventComponent() override;

    // Adds a handler for one event id. `owner` (optional) groups handlers for
    // unsubscribe_owner, e.g. a procedure passes `this`. Returns the subscription.
    Subscription subscribe(int event_id, EventHandler handler, const void* owner = nullptr);
    // The same, owned by the returned token: the handler stays until the token ends.
    [[nodiscard]] EventSubscription subscribe_scoped(int event_id, EventHandler handler);
    // False when the subscription is unknown (already removed).
    bool unsubscribe(Subscription subscription);
    // Whether the subscription is still in place.
    bool is_subscribed(Subscription subscription) const;
    // Removes every handler of `event_id` added with this owner; returns how many.
    int unsubscribe(int event_id, const void* owner);
    // Removes every handler added with this owner, for all ids; returns how many.
    int unsubscribe_owner(const void* owner);
    // Number of handlers of an event id.
    int count(int event_id) const;
    bool check(int event_id) const { return count(event_id) > 0; }

    // An argument object of type T from the pool (a fresh one when the pool is empty).
    // Thread-safe.
    template <class T>
    std::unique_ptr<T> acquire() {
        if (EventArgsPtr reused = take_pooled(std::type_index(typeid(T))))
            return std::unique_ptr<T>(static_cast<T*>(reused.release()));
        return std::make_unique<T>();
    }

    // Queues the event for the next framework update. Thread-safe. Null args are ignored.
    void fire(EventSender sender, EventArgsPtr args);
    // Delivers the event now to the current handlers; main thread only.
    void fire_now(EventSender sender, EventArgsPtr args);

    // Delivers every event queued before this call, in order; events fired while it runs
    // wait for the next call. The events system calls it each frame.
    void dispatch_queued();
    // Number of queued, not yet delivered events. Thread-safe.
    size_t queued_count() const;
    // Objects kept for reuse, all types together. Thread-safe.
    size_t pooled_count() const;

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    struct Entry {
        Subscription id;
        const void* owner;
        EventHandler handler;
        bool alive = true;
    };
    struct Queued {
        EventSender sender;
        EventArgsPtr args;
    };
    EventArgsPtr take_pooled(std::type_index type);
    void release(EventArgsPtr args);
    void deliver(EventSender sender, const GameEventArgs& args);

    std::unordered_map<int, std::vector<std::shared_ptr<Entry>>> handlers_;
    Subscription next_subscription_ = 1;
    int dispatch_depth_ = 0;
    std::vector<std::vector<std::shared_ptr<Entry>>> snapshots_;  // one per nesting depth

    mutable std::mutex queue_mutex_;
    std::vector<Queued> queue_;
    mutable std::mutex pool_mutex_;
    std::unordered_map<std::type_index, std::vector<EventArgsPtr>> pool_;
    engine::World::SystemId system_ = 0;
    // What the tokens reach the pool through; cleared when the pool is destroyed.
    std::shared_ptr<EventComponent*> self_ = std::make_shared<EventComponent*>(this);
};

}  // namespace fw
