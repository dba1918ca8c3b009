#pragma once
// Turns Bullet's contact manifolds into notifications: which collider pairs touch after a
// step, compared with the step before. Private to engine/physics.
//
// Order: collision enters, then trigger stays, then trigger exits; within each, pairs by the
// order their colliders were enabled; for each pair the earlier-enabled side first.
#include <cstdint>
#include <vector>

#include "engine/physics/contacts.h"

class btDispatcher;

namespace engine::physics_detail {

class ContactTracker {
  public:
    // After a step: compares the touching pairs with the last step's and queues events.
    void gather(btDispatcher& dispatcher);
    // Hands the queued events to the components. A handler may destroy or deactivate
    // anything: events of colliders that left the world meanwhile are dropped.
    void deliver();
    // A collider leaves the world: its pairs end silently, its queued events are dropped.
    void forget(const Collider& collider);

    size_t queued() const { return events_.size(); }

  private:
    struct Pair {
        Collider* a = nullptr;  // the earlier-enabled collider
        Collider* b = nullptr;
        uint64_t sa = 0, sb = 0;
        bool trigger = false;
        std::vector<ContactPoint> points;  // seen from a
    };
    enum class Kind { Enter, Stay, Exit };
    struct Event {
        Kind kind;
        Collider* self;
        Collider* other;
        Collision collision;  // for Enter
    };
    void queue_enter(const Pair& pair);
    void queue_pair(Kind kind, const Pair& pair);

    std::vector<Pair> touching_;  // as of the last step, sorted by (sa, sb)
    std::vector<Event> events_;
};

}  // namespace engine::physics_detail
