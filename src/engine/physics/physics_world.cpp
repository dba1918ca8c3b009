/*
 * Owns the Bullet world and advances it once per fixed step: poses are read from the nodes, Bullet
 * simulates, results go back to the nodes, and contacts are gathered for delivery in a later
 * phase. Bodies and colliders register themselves in plain pointer lists that the step loops walk.
 * Each Bullet object carries a user index and pointer, through which the pair filter, the ray
 * callback and the contact tracker get back to the component behind it.
 */
#include "engine/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/system_order.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_tracker.h"
#include "engine/physics/object_kind.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/vehicle.h"

namespace engine {

using namespace physics_detail;

namespace {

struct ObjectInfo {
    const Rigidbody* body = nullptr;
    bool trigger = false;
    int layer = 0;
};

// A static collider yields no body, while a trigger carried by a body yields that body. An object
// of neither kind keeps the defaults: no body, no trigger, layer 0.
ObjectInfo info_of(const btCollisionObject* object) {
    ObjectInfo info;
    if (object->getUserIndex() == kBodyObject) {
        info.body = static_cast<const Rigidbody*>(object->getUserPointer());
    } else if (object->getUserIndex() == kColliderObject) {
        auto* c = static_cast<const Collider*>(object->getUserPointer());
        info.body = c->attached_rigidbody();
        info.trigger = c->is_trigger();
    }
    info.layer = PhysicsWorld::layer_of(object);
    return info;
}

// Decides which pairs of objects Bullet looks at closely: the collision matrix, plus the
// pairs that can never matter (two static things, two triggers, parts of one body, a
// kinematic body against something that does not move or respond).
class PairFilter : public btOverlapFilterCallback {
  public:
    explicit PairFilter(const PhysicsWorld& physics) : physics_(physics) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        const ObjectInfo ia = info_of(static_cast<const btCollisionObject*>(a->m_clientObject));
        const ObjectInfo ib = info_of(static_cast<const btCollisionObject*>(b->m_clientObject));
        // Catches a trigger meeting the very body that carries it.
        if (ia.body && ia.body == ib.body) return false;
        if (ia.trigger && ib.trigger) return false;
        if (!ia.body && !ib.body) return false;
        const bool a_moves = ia.body && !ia.body->is_kinematic();
        const bool b_moves = ib.body && !ib.body->is_kinematic();
        // A kinematic body against a static collider stops here, but against a static trigger it
        // goes on to the matrix, so triggers still notice kinematic bodies.
        if (!a_moves && !b_moves && !ia.trigger && !ib.trigger) return false;
        return physics_.layers_collide(ia.layer, ib.layer);
    }

  private:
    const PhysicsWorld& physics_;
};

// The nearest hit among colliders on the mask's layers, resolving compound children.
class RayCallback : public btCollisionWorld::RayResultCallback {
  public:
    RayCallback(LayerMask mask, bool hit_triggers) : mask_(mask), hit_triggers_(hit_triggers) {
        // Exact against convex shapes (the default cast misses by millimetres on large ones).
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    // An object with its own collider can be judged at once. A body is let through whole, because
    // which of its colliders the ray meets, and so which layer applies, is only known in
    // addSingleResult.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == kColliderObject) {
            return accepts(static_cast<const Collider*>(object->getUserPointer()));
        }
        return object->getUserIndex() == kBodyObject;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        // For a compound Bullet puts the child index in the triangle index field. For a static
        // triangle mesh it is a triangle number, which collider_of ignores.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::collider_of(r.m_collisionObject, child);
        // Returning the old fraction leaves the ray at its current length, so a refused child does
        // not hide what lies behind it. An accepted hit shortens the ray to that point.
        if (!c || !accepts(c) || r.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = normal_in_world
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }

    Collider* collider = nullptr;
    btVector3 normal{0, 1, 0};

  private:
    bool accepts(const Collider* c) const {
        if (c->is_trigger() && !hit_triggers_) return false;
        const int layer = c->node().layer();
        // The range is tested before the shift, which is undefined for a negative or too large
        // count. A collider on a layer outside 0..31 is therefore never hit by a ray, although
        // layers_collide lets it collide.
        return layer >= 0 && layer < 32 && (mask_ & (LayerMask{1} << layer));
    }
    LayerMask mask_;
    bool hit_triggers_;
};

}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
    matrix_.fill(kAllLayers);
    // Bullet's default pools hold 4096 contact manifolds and collision algorithms (4.4 MB,
    // allocated up front); the autopilot's 36 levels have at most 4 close pairs at once and 2
    // manifolds, and beyond the pools Bullet allocates as needed.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
    // Bullet keeps plain pointers to the configuration, dispatcher, broadphase and solver and does
    // not own them, so they must outlive dynamics_.
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                          solver_.get(), config_.get());
    dynamics_->setGravity(to_bt(gravity_));
    // Static objects are moved by hand (follow_node updates their bounds), so Bullet only
    // needs to refresh the bounds of objects that are awake.
    dynamics_->setForceUpdateAllAabbs(false);
    filter_ = std::make_unique<PairFilter>(*this);
    dynamics_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // The last argument selects the moment: true runs the callback before the internal step, false
    // after it. Both pass this as the world's user info, which the callbacks cast back.
    dynamics_->setInternalTickCallback(&PhysicsWorld::bullet_pre_tick, this, true);
    dynamics_->setInternalTickCallback(&PhysicsWorld::bullet_post_tick, this, false);
    contacts_ = std::make_unique<ContactTracker>();

    world_.set_service<PhysicsWorld>(this);
    step_system_ = world_.add_system(
        Phase::FixedPhysics, [this] { step(Time::fixed_delta_time); }, system_order::kPhysicsStep);
    contact_system_ = world_.add_system(
        Phase::FixedContacts, [this] { contacts_->deliver(); }, system_order::kContacts);
}

PhysicsWorld::~PhysicsWorld() {
    // The systems go first, so no step or delivery can be started on a world being taken apart.
    world_.remove_system(step_system_);
    world_.remove_system(contact_system_);
    // Clears the service only if it is still this world, so one registered later is left in place.
    if (world_.service<PhysicsWorld>() == this) world_.set_service<PhysicsWorld>(nullptr);
    // Bodies first: their compounds refer to their colliders' shapes.
    for (Rigidbody* b : std::vector<Rigidbody*>(bodies_)) b->leave_world();
    // Each loop walks a copy, so it does not depend on whether leave_world changes the list. The
    // Bullet world still exists here, which the colliders need in order to take their objects out.
    for (Collider* c : std::vector<Collider*>(colliders_)) c->leave_world();
}

void PhysicsWorld::set_gravity(const Vec3& gravity) {
    gravity_ = gravity;
    dynamics_->setGravity(to_bt(gravity));
    // Bodies keep the gravity they were added with; hand the new one to each.
    for (Rigidbody* b : bodies_)
        if (b->bullet_body() && !b->is_kinematic()) b->bullet_body()->setGravity(to_bt(gravity));
}

void PhysicsWorld::set_layers_collide(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        log_warning("Physics: layer pair " + std::to_string(a) + ", " + std::to_string(b) +
                    " is out of range 0..31; ignored");
        return;
    }
    const LayerMask bit_a = LayerMask{1} << a, bit_b = LayerMask{1} << b;
    // Both rows are written to keep the matrix symmetric: for layers 1 and 3, bit 3 of row 1 and
    // bit 1 of row 3. Row a alone then shows whether anything changed, and the costly refilter is
    // skipped if not.
    const LayerMask before = matrix_[a];
    matrix_[a] = collide ? (matrix_[a] | bit_b) : (matrix_[a] & ~bit_b);
    matrix_[b] = collide ? (matrix_[b] | bit_a) : (matrix_[b] & ~bit_a);
    if (matrix_[a] != before) refilter_all();
}

bool PhysicsWorld::layers_collide(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return true;
    return (matrix_[a] >> b) & 1u;
}

// Bullet asks the filter when two bounds start to overlap and then keeps the pair. Taking every
// object out and adding it again drops those pairs, so the new matrix also applies to objects
// already close together. Colliders that are part of a body have no object of their own and are
// covered by the body.
void PhysicsWorld::refilter_all() {
    for (Rigidbody* b : bodies_) {
        if (!b->bullet_body()) continue;
        remove_bullet_object(*b->bullet_body(), true);
        add_bullet_object(*b->bullet_body(), true);
    }
    for (Collider* c : colliders_) {
        if (!c->object_) continue;
        remove_bullet_object(*c->object_, !c->is_trigger());
        add_bullet_object(*c->object_, !c->is_trigger());
    }
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction,
                                                float max_distance, LayerMask mask,
                                                bool hit_triggers) const {
    const float length = glm::length(direction);
    // Written as negated comparisons so that NaN is refused as well. The distance must be finite
    // because the ray is given to Bullet as two end points.
    if (!(length > 0) || !(max_distance > 0) || !std::isfinite(max_distance)) return std::nullopt;
    const Vec3 unit = direction / length;
    const btVector3 from = to_bt(origin);
    const btVector3 to = to_bt(origin + unit * max_distance);
    RayCallback callback(mask, hit_triggers);
    dynamics_->rayTest(from, to, callback);
    if (!callback.collider) return std::nullopt;
    RaycastHit hit;
    // The fraction runs along the whole ray: 0.25 of a 20 m ray is a hit at 5 m.
    hit.distance = callback.m_closestHitFraction * max_distance;
    hit.point = origin + unit * hit.distance;
    btVector3 n = callback.normal;
    if (n.length2() > 0) n.normalize();
    hit.normal = to_vec3(n);
    hit.collider = callback.collider;
    return hit;
}

// The body must have its Bullet body already, as it is added at once; remove_body accepts one
// without.
void PhysicsWorld::add_body(Rigidbody& body) {
    bodies_.push_back(&body);
    add_bullet_object(*body.bullet_body(), true);
}

void PhysicsWorld::remove_body(Rigidbody& body) {
    if (body.bullet_body()) remove_bullet_object(*body.bullet_body(), true);
    std::erase(bodies_, &body);
}

void PhysicsWorld::add_collider(Collider& collider) {
    // Counts up before use, so serials start at 1 and are not reused: a collider enabled again
    // sorts after all those enabled before it.
    collider.serial_ = ++next_serial_;
    colliders_.push_back(&collider);
}

// The tracker must drop its pointers to the collider here, since the caller may be its destructor.
void PhysicsWorld::remove_collider(Collider& collider) {
    contacts_->forget(collider);
    std::erase(colliders_, &collider);
}

// The flag must be true exactly for objects that really are rigid bodies: upcast gives null for a
// trigger's plain collision object. Removal needs the same flag as adding did.
void PhysicsWorld::add_bullet_object(btCollisionObject& object, bool rigid_body) {
    // Every group and mask open: PairFilter decides which pairs matter.
    const int all = btBroadphaseProxy::AllFilter;
    if (rigid_body) {
        dynamics_->addRigidBody(btRigidBody::upcast(&object), all, all);
    } else {
        dynamics_->addCollisionObject(&object, all, all);
    }
}

void PhysicsWorld::remove_bullet_object(btCollisionObject& object, bool rigid_body) {
    if (rigid_body) {
        dynamics_->removeRigidBody(btRigidBody::upcast(&object));
    } else {
        dynamics_->removeCollisionObject(&object);
    }
}

// Gives null for an object of neither kind; the ray callback and the contact tracker skip those.
Collider* PhysicsWorld::collider_of(const btCollisionObject* object, int child) {
    if (!object) return nullptr;
    if (object->getUserIndex() == kColliderObject)
        return static_cast<Collider*>(object->getUserPointer());
    if (object->getUserIndex() == kBodyObject)
        return static_cast<const Rigidbody*>(object->getUserPointer())->collider_at(child);
    return nullptr;
}

// A body object answers with the layer of the body's node, so in the collision matrix all its
// solid parts share that layer. Rays instead test the layer of each collider's own node.
int PhysicsWorld::layer_of(const btCollisionObject* object) {
    if (object->getUserIndex() == kBodyObject)
        return static_cast<const Rigidbody*>(object->getUserPointer())->node().layer();
    if (object->getUserIndex() == kColliderObject)
        return static_cast<const Collider*>(object->getUserPointer())->node().layer();
    return 0;
}

// All poses are read before any vehicle prepares, so vehicles see every body and collider where
// its node is now. The loops walk the live lists, so nothing called from them may add or remove a
// body or collider; contact handlers run in their own phase, outside this function.
void PhysicsWorld::step(float seconds) {
    for (Rigidbody* b : bodies_) b->sync_from_node();
    for (Collider* c : colliders_) c->follow_node(false);
    for (Rigidbody* b : bodies_)
        if (Vehicle* v = b->vehicle()) v->prepare(seconds);
    // Exactly one internal step of the fixed length: wheel brake impulses depend on it.
    dynamics_->stepSimulation(seconds, 0, seconds);
    for (Rigidbody* b : bodies_) {
        b->sync_to_node();
        if (Vehicle* v = b->vehicle()) v->read_back(seconds);
    }
    // Only queues events; the FixedContacts system delivers them.
    contacts_->gather(*dispatcher_);
    ++step_count_;
}

void PhysicsWorld::bullet_pre_tick(btDynamicsWorld* world, float seconds) {
    auto* self = static_cast<PhysicsWorld*>(world->getWorldUserInfo());
    // Done for all bodies before any vehicle acts, so the remembered state holds no wheel push
    // from this step.
    for (Rigidbody* b : self->bodies_) b->remember_pre_step();
    // The wheels push before the solver and the integration, from the pose the step starts
    // at: the velocities read after the step are then the ones the bodies really move with
    // (as a Bullet action, after integration, a resting car would read g·dt upwards).
    for (Rigidbody* b : self->bodies_)
        if (Vehicle* v = b->vehicle()) v->update(seconds);
}

// Runs inside stepSimulation after the bodies have been moved, so whatever is limited here is
// already in place when step() copies the results to the nodes.
void PhysicsWorld::bullet_post_tick(btDynamicsWorld* world, float seconds) {
    auto* self = static_cast<PhysicsWorld*>(world->getWorldUserInfo());
    for (Rigidbody* b : self->bodies_) b->limit_depenetration(seconds);
}

}  // namespace engine
