#pragma once
// A rigid body: makes its node move under physics. The colliders on its node and below it
// (down to any nested body) form its shape; WheelColliders below it make it a vehicle.
//
// Dynamic bodies are moved by the simulation and write their pose to the node after every
// fixed step; moving the node by hand teleports the body (velocity kept). Kinematic bodies
// follow their node instead and push dynamic bodies on their way with the velocity of that
// motion. Units: kg, metres, seconds, radians per second for angular velocity.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

class btCompoundShape;
class btCollisionShape;
class btRigidBody;

namespace engine {

class Collider;
class PhysicsWorld;
class WheelCollider;
namespace physics_detail {
class Vehicle;
class BodyMotionState;
}  // namespace physics_detail

class Rigidbody : public Component {
  public:
    Rigidbody();
    ~Rigidbody() override;

    // kg; must be > 0 (other values are logged and ignored). Default 1.
    float mass() const { return mass_; }
    void set_mass(float kg);

    bool is_kinematic() const { return kinematic_; }
    void set_kinematic(bool kinematic);

    // The centre of mass in the node's frame (metres, rotation only: the node's scale does not
    // apply). Until set it is the centre of the colliders' bounds; reset returns to that.
    Vec3 center_of_mass() const;
    void set_center_of_mass(const Vec3& local);
    void reset_center_of_mass();

    // World velocity of the centre of mass, m/s, and angular velocity, rad/s (world axes).
    // Zero while the body is not in a physics world. Setting them wakes the body.
    Vec3 velocity() const;
    void set_velocity(const Vec3& velocity);
    Vec3 angular_velocity() const;
    void set_angular_velocity(const Vec3& velocity);
    // Velocity of the body's material at a world point (linear plus angular part), m/s.
    Vec3 point_velocity(const Vec3& world_point) const;

    // Drag against motion, per second: with no other force the velocity falls as
    // e^(-drag·t) (0, the default: none). The angular drag does the same to the spin.
    // Negative or non-finite values are logged and ignored.
    float drag() const { return drag_; }
    void set_drag(float per_second);
    float angular_drag() const { return angular_drag_; }
    void set_angular_drag(float per_second);

    // The fastest the solver may move this body out of an overlap, m/s (a body placed deep
    // inside another is eased out instead of shot out). Default: no limit.
    float max_depenetration_velocity() const { return max_depenetration_; }
    void set_max_depenetration_velocity(float metres_per_second);

    // Whether the body may fall asleep when it rests. A body with wheels never sleeps (a
    // sleeping car would ignore its motor).
    bool can_sleep() const { return can_sleep_; }
    void set_can_sleep(bool can_sleep);
    bool is_sleeping() const;
    void wake_up();

    // The colliders that make up the body's shape (triggers excluded), in attach order.
    const std::vector<Collider*>& colliders() const { return children_; }
    const std::vector<WheelCollider*>& wheels() const { return wheels_; }

    // For the physics world ---------------------------------------------------------
    btRigidBody* bullet_body() const { return body_.get(); }
    PhysicsWorld* physics() const { return physics_; }
    // The collider of compound child `index` as Bullet reports it (null when out of range).
    Collider* collider_at(int index) const;
    // Before the step: follow the node (kinematic) or take a hand-moved node (dynamic).
    void sync_from_node();
    // After the step: write a dynamic body's pose to its node.
    void sync_to_node();
    // Pre-tick snapshot: the velocity the contact report uses, the position the
    // depenetration limit measures from.
    void remember_pre_step();
    Vec3 pre_step_velocity() const { return pre_step_velocity_; }
    // Post-integration: holds back a too-fast push out of an overlap.
    void limit_depenetration(float seconds);
    physics_detail::Vehicle* vehicle() const { return vehicle_.get(); }

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    friend class Collider;
    friend class WheelCollider;
    friend class PhysicsWorld;
    // The physics world goes away first: drop every Bullet object, stay inert.
    void leave_world();
    void attach_collider(Collider& collider);
    void detach_collider(Collider& collider);
    void attach_wheel(WheelCollider& wheel);
    void detach_wheel(WheelCollider& wheel);
    // Remakes the compound shape, centre of mass and inertia from the attached colliders.
    void rebuild_shape();
    void rebuild_vehicle();
    void apply_mass();
    void apply_activation();
    void apply_drag();
    // Node pose to the body's centre-of-mass frame.
    void place_at_node();
    Vec3 auto_center_of_mass() const;

    PhysicsWorld* physics_ = nullptr;  // set while registered
    float mass_ = 1;
    bool kinematic_ = false;
    bool custom_com_ = false;
    Vec3 com_{0, 0, 0};  // current centre of mass in the node's frame
    float max_depenetration_ = std::numeric_limits<float>::infinity();
    float drag_ = 0, angular_drag_ = 0;  // per second
    bool can_sleep_ = true;

    std::unique_ptr<physics_detail::BodyMotionState> motion_;
    std::unique_ptr<btCollisionShape> shape_;  // a compound, or an empty shape
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<physics_detail::Vehicle> vehicle_;
    std::vector<Collider*> attached_;  // every collider that moves with this body
    std::vector<Collider*> children_;  // the compound's children, in child order
    std::vector<Collider*>
        compound_order_;  // the colliders that gave a shape, as Bullet indexes them
    std::vector<WheelCollider*> wheels_;
    Vec3 written_position_{0, 0, 0};  // node pose as read back after the last write
    Quat written_rotation_{1, 0, 0, 0};
    Vec3 pre_step_velocity_{0, 0, 0};
    Vec3 pre_step_position_{0, 0, 0};
};

}  // namespace engine
