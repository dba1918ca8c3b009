/*
 * Turns the contact points Bullet holds after a step into enter, stay and exit events for the
 * colliders involved. gather() merges the points into one entry per collider pair, compares the
 * sorted pairs with those of the previous step and queues two events per change, one for each
 * side. deliver() later calls the components in queue order. Pairs and events hold plain pointers,
 * so forget() has to run before a collider goes away.
 */
#include "engine/physics/contact_tracker.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/core/node.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine::physics_detail {

namespace {

// Orders by the first serial and then the second, so (1, 5) comes before (2, 3). The sort and both
// binary searches in gather() must use this same order.
bool key_less(uint64_t a1, uint64_t b1, uint64_t a2, uint64_t b2) {
    return a1 != a2 ? a1 < a2 : b1 < b2;
}

Vec3 velocity_before_step(const Collider& c) {
    const Rigidbody* body = c.attached_rigidbody();
    return body ? body->pre_step_velocity() : Vec3(0, 0, 0);
}

// Calls `fn(component)` on every active component of the collider's node and, when the
// collider moves with a body on another node, of the body's node. `alive` is checked
// before each call: a handler may end the event's colliders.
template <class Fn, class Alive>
void notify(Collider& self, Alive alive, Fn fn) {
    // Both nodes are chosen before any handler runs, so a handler that changes the collider's body
    // does not change who is told.
    Node* nodes[2] = {&self.node(), nullptr};
    if (Rigidbody* body = self.attached_rigidbody(); body && &body->node() != &self.node())
        nodes[1] = &body->node();
    for (Node* n : nodes) {
        if (!n) continue;
        // A snapshot: handlers may add or remove components. Removed ones stay in memory
        // until the end of the frame and report themselves inactive.
        std::vector<Component*> targets;
        for (auto& c : n->components()) targets.push_back(c.get());
        for (Component* c : targets) {
            if (!alive()) return;
            if (c->is_active_and_enabled()) fn(*c);
        }
    }
}

}  // namespace

void ContactTracker::gather(btDispatcher& dispatcher) {
    std::vector<Pair> now;
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const int count = manifold->getNumContacts();
        // A manifold without points adds no pair: being close enough for Bullet to examine does
        // not count as touching.
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& pt = manifold->getContactPoint(k);
            // For a body the point's index selects the compound child that was hit; for an object
            // with its own collider the index is ignored.
            Collider* c0 = PhysicsWorld::collider_of(manifold->getBody0(), pt.m_index0);
            Collider* c1 = PhysicsWorld::collider_of(manifold->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // Bullet may report the two objects in either order. Sorting by serial gives a pair
            // the same key every step: serials 7 and 3 always become a = 3, b = 7, and the normal
            // is negated to point towards a.
            const bool swap = c0->serial() > c1->serial();
            Pair key;
            key.a = swap ? c1 : c0;
            key.b = swap ? c0 : c1;
            key.sa = key.a->serial();
            key.sb = key.b->serial();
            // Bullet's normal points from body1 towards body0.
            ContactPoint p;
            p.point = to_vec3((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            p.normal = to_vec3(swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
            p.separation = pt.getDistance();
            p.this_collider = key.a;
            p.other_collider = key.b;
            // Several points, even from different manifolds, can belong to one pair and are
            // collected in a single entry. Matching by serial rather than address means a collider
            // enabled again counts as a new one.
            auto it = std::find_if(now.begin(), now.end(),
                                   [&](const Pair& q) { return q.sa == key.sa && q.sb == key.sb; });
            if (it == now.end()) {
                key.trigger = key.a->is_trigger() || key.b->is_trigger();
                now.push_back(std::move(key));
                it = now.end() - 1;
            }
            it->points.push_back(p);
        }
    }
    std::sort(now.begin(), now.end(),
              [](const Pair& x, const Pair& y) { return key_less(x.sa, x.sb, y.sa, y.sb); });

    auto was_touching = [this](const Pair& p) {
        return std::binary_search(
            touching_.begin(), touching_.end(), p,
            [](const Pair& x, const Pair& y) { return key_less(x.sa, x.sb, y.sa, y.sb); });
    };
    auto touches_now = [&now](const Pair& p) {
        return std::binary_search(now.begin(), now.end(), p, [](const Pair& x, const Pair& y) {
            return key_less(x.sa, x.sb, y.sa, y.sb);
        });
    };
    // A solid pair touching in steps 1 to 3 queues one enter, at step 1, and nothing when it
    // parts. A trigger pair touching in steps 1 and 2 queues a stay in each and an exit at step 3.
    for (const Pair& p : now)
        if (!p.trigger && !was_touching(p)) queue_enter(p);
    for (const Pair& p : now)
        if (p.trigger) queue_pair(Kind::Stay, p);
    for (const Pair& p : touching_)
        if (p.trigger && !touches_now(p)) queue_pair(Kind::Exit, p);
    // Must come last, because the comparisons above still need the previous step's list. It stays
    // sorted for the next search.
    touching_ = std::move(now);
}

void ContactTracker::queue_enter(const Pair& pair) {
    const Vec3 va = velocity_before_step(*pair.a);
    const Vec3 vb = velocity_before_step(*pair.b);
    for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? pair.a : pair.b;
        Collider* other = side == 0 ? pair.b : pair.a;
        Event e{Kind::Enter, self, other, {}};
        e.collision.collider = other;
        e.collision.rigidbody = other->attached_rigidbody();
        // Other minus self: if a moves at (0, 0, 10) against a static b, a is told (0, 0, -10) and
        // b is told (0, 0, 10).
        e.collision.relative_velocity = side == 0 ? vb - va : va - vb;
        for (ContactPoint p : pair.points) {
            // The stored points are seen from a, so b's copy gets the opposite normal and swapped
            // colliders.
            if (side == 1) {
                p.normal = -p.normal;
                p.this_collider = pair.b;
                p.other_collider = pair.a;
            }
            e.collision.contacts.push_back(p);
        }
        events_.push_back(std::move(e));
    }
}

void ContactTracker::queue_pair(Kind kind, const Pair& pair) {
    events_.push_back(Event{kind, pair.a, pair.b, {}});
    events_.push_back(Event{kind, pair.b, pair.a, {}});
}

void ContactTracker::deliver() {
    // Events are only queued by gather(), never while delivering, so indices stay valid;
    // forget() clears entries in place.
    for (size_t i = 0; i < events_.size(); ++i) {
        if (!events_[i].self || !events_[i].other) continue;
        // Looks the event up again on each call, since a handler can make forget() clear it
        // halfway through the list of components.
        auto alive = [this, i] { return events_[i].self && events_[i].other; };
        Collider& self = *events_[i].self;
        switch (events_[i].kind) {
            case Kind::Enter: {
                // A copy: the handler gets a collision that nothing else changes under it.
                const Collision collision = events_[i].collision;
                notify(self, alive, [&](Component& c) { c.on_collision_enter(collision); });
                break;
            }
            case Kind::Stay:
                notify(self, alive, [&](Component& c) { c.on_trigger_stay(*events_[i].other); });
                break;
            case Kind::Exit:
                notify(self, alive, [&](Component& c) { c.on_trigger_exit(*events_[i].other); });
                break;
        }
    }
    // gather() only appends, so this is what keeps an event from being delivered twice.
    events_.clear();
}

// Events are blanked rather than erased because this can run from a handler while deliver() walks
// them by index. touching_ is not walked there, so its pairs can be erased, which keeps the order
// and leaves no pair to report an exit for.
void ContactTracker::forget(const Collider& collider) {
    for (Event& e : events_) {
        if (e.self == &collider || e.other == &collider) {
            e.self = nullptr;
            e.other = nullptr;
        }
    }
    std::erase_if(touching_, [&](const Pair& p) { return p.a == &collider || p.b == &collider; });
}

}  // namespace engine::physics_detail
