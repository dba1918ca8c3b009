#pragma once
// A wheel of a vehicle: a suspension ray with tyre friction, on a node below the Rigidbody
// it carries (the car). All wheels of one body form one vehicle, simulated by Bullet's
// raycast vehicle; the car's axes are the body node's: +X right, +Y up, +Z forward.
//
// The wheel hangs from `center` (its centre when the suspension is fully compressed) down
// the wheel node's -Y axis by up to `suspension_distance`; it rolls along the node's +Z and
// turns about the node's X axis. At rest under the car's weight (shared equally by the
// wheels) it sits at `target_position` of that travel. Inputs are read at every fixed step,
// so setting them once a frame is enough. Lengths are metres and are not scaled by the
// node's scale.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
class Vehicle;
}

class WheelCollider : public Component {
  public:
    WheelCollider() = default;
    ~WheelCollider() override;

    // Shape and suspension (template fields) -----------------------------------------
    float radius = 0.5f;               // metres (at least 1 mm)
    Vec3 center{0, 0, 0};              // metres, in the wheel node's frame
    float suspension_distance = 0.3f;  // metres of travel below `center` (>= 0)
    float spring = 35000;              // N/m
    float damper = 4500;               // N·s/m
    float target_position = 0.5f;      // 0 fully compressed … 1 fully extended, at rest
    // Tyre friction coefficient: the largest ground force is grip × the wheel's load.
    float grip = 1.5f;
    // 0..1: how much of the sideways tyre force may roll the car; small keeps a narrow or
    // tall car upright in turns.
    float roll_influence = 0.1f;

    // Inputs --------------------------------------------------------------------------
    float motor_torque = 0;  // N·m; positive drives forward (+Z)
    float brake_torque = 0;  // N·m; its size brakes against the rolling direction
    float steer_angle = 0;   // degrees about the wheel node's up axis; positive turns right

    // Results (as of the last fixed step) --------------------------------------------------
    // Revolutions per minute of the wheel; positive when rolling forward.
    float rpm() const { return rpm_; }
    bool is_grounded() const { return grounded_; }
    // Metres from `center` down to the wheel centre, as of the last step (0..distance).
    float suspension_length() const;
    // Where the visual wheel goes: the wheel centre with the suspension travel (world,
    // metres), and the wheel node's rotation turned by the steer angle and the spin. Before
    // the first step (or without a vehicle) the wheel is shown at its target position with
    // no spin.
    Vec3 world_position() const;
    Quat world_rotation() const;
    void get_world_pose(Vec3& position, Quat& rotation) const;

    // The body this wheel belongs to; null while disabled or without a body above it.
    Rigidbody* attached_rigidbody() const { return body_; }

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    friend class Rigidbody;
    friend class physics_detail::Vehicle;
    Rigidbody* find_body() const;

    bool joined_ = false;  // enabled and looking for (or attached to) a body
    Rigidbody* body_ = nullptr;
    float rpm_ = 0;
    bool grounded_ = false;
    bool simulated_ = false;  // the fields below come from a step
    float spin_ = 0;          // radians, accumulated; positive rolls forward
    float travel_ = 0;        // metres from `center` to the wheel centre
};

}  // namespace engine
