/*
 * Keeps handlers by event id, delivers events to them at once or from a queue, and recycles the
 * argument objects. Both fire_now and dispatch_queued go through deliver and then release, which
 * clears the arguments and pools them by type for a later acquire. The queue and the pool have a
 * mutex each, but the handler lists and snapshots have none, so subscribing, unsubscribing and
 * delivering belong on the main thread. Removal marks an entry as not alive as well as erasing it,
 * because a running delivery works from a copy of the list.
 */
#include "framework/core/event.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/system_order.h"
#include "framework/core/self_service.h"

namespace fw {

namespace {
// Pooled objects kept per type; beyond this they are freed (a burst must not pin memory).
constexpr size_t kMaxPooledPerType = 64;
}  // namespace

// Subscription tokens -----------------------------------------------------------------

EventSubscription::EventSubscription(EventSubscription&& other) noexcept
    : pool_(std::move(other.pool_)), id_(other.id_) {
    other.pool_.reset();
    // A zero id makes the destructor of the moved-from token a no-op; otherwise it would end the
    // subscription that was just handed over.
    other.id_ = 0;
}

EventSubscription& EventSubscription::operator=(EventSubscription&& other) noexcept {
    // Without this check, assigning a token to itself would unsubscribe its handler in reset().
    if (this == &other) return *this;
    reset();
    pool_ = std::move(other.pool_);
    id_ = other.id_;
    other.pool_.reset();
    other.id_ = 0;
    return *this;
}

void EventSubscription::reset() {
    // Two checks are needed: the lock fails once the pool object is gone, while the inner pointer
    // is null as soon as on_destroy has run, even if the object still exists.
    if (auto pool = pool_.lock(); pool && *pool && id_ != 0) (*pool)->unsubscribe(id_);
    pool_.reset();
    id_ = 0;
}

bool EventSubscription::active() const {
    auto pool = pool_.lock();
    return pool && *pool && id_ != 0 && (*pool)->is_subscribed(id_);
}

// The pool ------------------------------------------------------------------------------

EventComponent::EventComponent() = default;

EventComponent::~EventComponent() {
    *self_ = nullptr;
}

void EventComponent::on_created() {
    publish_service(world(), this);
    system_ = world().add_system(
        engine::Phase::Framework, [this] { dispatch_queued(); }, engine::system_order::kEvents);
}

void EventComponent::on_destroy() {
    *self_ = nullptr;  // tokens that outlive the pool do nothing
    // Clearing handlers_ alone would not stop a running delivery, whose snapshot shares these
    // entries.
    for (auto& [event_id, list] : handlers_)
        for (auto& e : list) e->alive = false;  // not even a delivery in progress goes on
    handlers_.clear();
    if (system_) world().remove_system(system_);
    system_ = 0;
    withdraw_service(world(), this);
    // Other threads may be in fire, so the queue is emptied under its lock.
    std::lock_guard lock(queue_mutex_);
    queue_.clear();  // undelivered events die with the pool
}

EventComponent::Subscription EventComponent::subscribe(int event_id, EventHandler handler,
                                                       const void* owner) {
    if (!handler) {
        engine::log_warning("Event handler is invalid.");
        return 0;
    }
    // Ids count up and are not reused, so a stale id cannot remove a newer handler.
    const Subscription id = next_subscription_++;
    handlers_[event_id].push_back(std::make_shared<Entry>(Entry{id, owner, std::move(handler)}));
    return id;
}

EventSubscription EventComponent::subscribe_scoped(int event_id, EventHandler handler) {
    const Subscription id = subscribe(event_id, std::move(handler));
    // A rejected handler yields id 0 and therefore an empty token.
    return id ? EventSubscription(self_, id) : EventSubscription();
}

bool EventComponent::is_subscribed(Subscription subscription) const {
    for (const auto& [event_id, list] : handlers_)
        for (const auto& e : list)
            if (e->id == subscription) return true;
    return false;
}

bool EventComponent::unsubscribe(Subscription subscription) {
    if (subscription == 0) return false;
    for (auto& [event_id, list] : handlers_) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->id != subscription) continue;
            (*it)->alive = false;  // a delivery in progress skips it from now on
            list.erase(it);
            return true;
        }
    }
    return false;
}

// Compares owners by address. A null owner matches the handlers that were subscribed without one.
int EventComponent::unsubscribe(int event_id, const void* owner) {
    auto found = handlers_.find(event_id);
    if (found == handlers_.end()) return 0;
    int removed = 0;
    std::erase_if(found->second, [&](const std::shared_ptr<Entry>& e) {
        if (e->owner != owner) return false;
        e->alive = false;
        ++removed;
        return true;
    });
    return removed;
}

int EventComponent::unsubscribe_owner(const void* owner) {
    int removed = 0;
    // The inner call erases from the lists but leaves the map's keys in place, even for emptied
    // lists, so this iteration stays valid.
    for (auto& [event_id, list] : handlers_) removed += unsubscribe(event_id, owner);
    return removed;
}

int EventComponent::count(int event_id) const {
    auto found = handlers_.find(event_id);
    return found == handlers_.end() ? 0 : static_cast<int>(found->second.size());
}

void EventComponent::fire(EventSender sender, EventArgsPtr args) {
    if (!args) return;
    std::lock_guard lock(queue_mutex_);
    queue_.push_back({sender, std::move(args)});
}

void EventComponent::fire_now(EventSender sender, EventArgsPtr args) {
    if (!args) return;
    deliver(sender, *args);
    release(std::move(args));
}

void EventComponent::dispatch_queued() {
    std::vector<Queued> batch;
    {
        // The lock covers only the swap. Handlers then run without it and may call fire, which
        // would otherwise lock the same mutex twice; what they fire lands in the emptied queue_
        // and waits for the next call.
        std::lock_guard lock(queue_mutex_);
        batch.swap(queue_);
    }
    for (auto& q : batch) {
        deliver(q.sender, *q.args);
        release(std::move(q.args));
    }
}

size_t EventComponent::queued_count() const {
    std::lock_guard lock(queue_mutex_);
    return queue_.size();
}

size_t EventComponent::pooled_count() const {
    std::lock_guard lock(pool_mutex_);
    size_t n = 0;
    for (auto& [type, list] : pool_) n += list.size();
    return n;
}

void EventComponent::deliver(EventSender sender, const GameEventArgs& args) {
    auto found = handlers_.find(args.Id());
    if (found == handlers_.end() || found->second.empty()) return;
    // Handlers may subscribe, unsubscribe or fire_now while we call them: iterate over a
    // snapshot (one per nesting depth, reused) and skip entries removed meanwhile.
    const int depth = dispatch_depth_++;
    // Depth grows by one per nested delivery, so one new slot is enough: an outer event uses
    // snapshots_[0], a fire_now inside its handler uses snapshots_[1].
    if (snapshots_.size() <= static_cast<size_t>(depth)) snapshots_.emplace_back();
    // From here on found is not used again, as a handler that subscribes to a new id may rehash
    // handlers_ and invalidate it.
    snapshots_[depth].assign(found->second.begin(), found->second.end());
    // Indexing, not references: a nested delivery may grow snapshots_ and move its vectors.
    for (size_t i = 0; i < snapshots_[depth].size(); ++i) {
        // The local pointer keeps the entry and its handler in existence during the call, even if
        // the handler unsubscribes itself.
        std::shared_ptr<Entry> entry = snapshots_[depth][i];
        if (entry->alive) entry->handler(sender, args);
    }
    // Drops the references to the entries, so removed handlers are freed, but keeps the capacity
    // for the next delivery.
    snapshots_[depth].clear();
    --dispatch_depth_;
}

// Null means nothing of this type is pooled, and acquire then makes a new object.
EventArgsPtr EventComponent::take_pooled(std::type_index type) {
    std::lock_guard lock(pool_mutex_);
    auto found = pool_.find(type);
    if (found == pool_.end() || found->second.empty()) return nullptr;
    EventArgsPtr args = std::move(found->second.back());
    found->second.pop_back();
    return args;
}

void EventComponent::release(EventArgsPtr args) {
    // Clear runs before the lock is taken, so event class code does not execute while pool_mutex_
    // is held.
    args->Clear();
    std::lock_guard lock(pool_mutex_);
    const GameEventArgs& pooled = *args;  // typeid of a plain reference: no call inside it
    // The key is the object's dynamic type, not GameEventArgs; the static_cast in acquire relies
    // on that.
    auto& list = pool_[std::type_index(typeid(pooled))];
    if (list.size() < kMaxPooledPerType) list.push_back(std::move(args));
}

}  // namespace fw
