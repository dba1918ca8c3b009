#pragma once
// The physics world: a Bullet dynamics world under the physics components (Rigidbody, the
// colliders, WheelCollider). It is a world service: components find it with
// world.service<PhysicsWorld>() when they are enabled.
//
// Each fixed step (Phase::FixedPhysics) it moves kinematic bodies, static colliders and
// triggers to their nodes, feeds the wheels, runs exactly one Bullet step of the fixed step
// length, writes dynamic bodies back to their nodes and gathers the contacts. The gathered
// notifications are delivered in Phase::FixedContacts, after the component fixed updates.
//
// Same inputs on the same build give the same results step for step: objects are kept and
// visited in the order they were enabled, never by address.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

class btBroadphaseInterface;
class btCollisionObject;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btDynamicsWorld;
struct btOverlapFilterCallback;

namespace engine {

class Collider;
class Rigidbody;
namespace physics_detail {
class ContactTracker;
}

struct RaycastHit {
    Vec3 point{0, 0, 0};           // world, metres
    Vec3 normal{0, 1, 0};          // unit surface normal at the hit, facing the ray's origin
    float distance = 0;            // metres from the ray's origin
    Collider* collider = nullptr;  // valid until the collider is disabled or destroyed
};

// The layers a raycast sees unless told otherwise: all but "Ignore Raycast" (index 2).
constexpr LayerMask kDefaultRaycastLayers = ~(LayerMask{1} << 2);

class PhysicsWorld {
  public:
    // Contact manifolds and collision algorithms pooled up front (Bullet allocates the ones
    // beyond them one by one): a course's touching pairs with room to spare.
    static constexpr int kContactPoolSize = 32;

    // Sets itself as `world`'s PhysicsWorld service and hooks the fixed step. Create it after
    // the World and destroy it before the World; components enabled while no physics world
    // exists stay inert (with a warning).
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    World& world() const { return world_; }

    // m/s². Default (0, -9.81, 0). Applies to bodies added after the change too.
    Vec3 gravity() const { return gravity_; }
    void set_gravity(const Vec3& gravity);

    // The collision matrix: whether colliders on layers a and b (0..31) touch. Symmetric;
    // every pair collides by default. A body's colliders collide by the layer of the body's
    // node; raycasts test each collider's own node layer. Out-of-range layers are ignored.
    void set_layers_collide(int a, int b, bool collide);
    bool layers_collide(int a, int b) const;

    // The nearest collider hit by the ray from `origin` along `direction` (need not be unit)
    // within `max_distance` metres, among colliders whose node layer is in `mask`. Triggers
    // are skipped unless `hit_triggers`. Sees the colliders as of the last step, plus any
    // enabled since. nullopt when nothing is hit or the direction is zero.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                                      LayerMask mask = kDefaultRaycastLayers,
                                      bool hit_triggers = false) const;

    // Fixed steps simulated so far.
    uint64_t step_count() const { return step_count_; }

    // For the physics components ------------------------------------------------------
    btDiscreteDynamicsWorld& bullet() { return *dynamics_; }
    void add_body(Rigidbody& body);
    void remove_body(Rigidbody& body);
    void add_collider(Collider& collider);
    void remove_collider(Collider& collider);
    // Adds or removes a Bullet object with the world's filtering (no default groups).
    void add_bullet_object(btCollisionObject& object, bool rigid_body);
    void remove_bullet_object(btCollisionObject& object, bool rigid_body);
    // The collider a Bullet contact or ray hit stands for; `child` is the compound child
    // index Bullet reports (ignored for objects that are not bodies). May be null.
    static Collider* collider_of(const btCollisionObject* object, int child);
    // The layer an object filters by, whether it is a trigger, and its body (may be null).
    static int layer_of(const btCollisionObject* object);

  private:
    void step(float seconds);  // one fixed step
    // Bullet calls these around its one internal step (pre: after kinematic bodies moved,
    // before the solver adds gravity, where the wheels act; post: after integration).
    static void bullet_pre_tick(btDynamicsWorld* world, float seconds);
    static void bullet_post_tick(btDynamicsWorld* world, float seconds);
    // Re-adds every object so that a changed matrix also applies to pairs that exist now.
    void refilter_all();

    World& world_;
    Vec3 gravity_{0, -9.81f, 0};
    std::array<LayerMask, 32> matrix_{};
    uint64_t step_count_ = 0;
    World::SystemId step_system_ = 0;
    World::SystemId contact_system_ = 0;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<physics_detail::ContactTracker> contacts_;

    // In the order they were enabled, which is the order they are visited in.
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    uint64_t next_serial_ = 0;
};

}  // namespace engine
