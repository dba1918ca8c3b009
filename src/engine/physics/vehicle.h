#pragma once
// The wheels of one Rigidbody as a Bullet raycast vehicle. Private to engine/physics.
//
// What this adds to Bullet's vehicle, and why:
// - Bullet multiplies suspension stiffness and damping by the chassis mass, so the wheel's
//   spring (N/m) and damper (N·s/m) are handed over divided by the mass.
// - The suspension's natural length is raised by the car's weight share over the spring, so
//   the car rests with its wheels at the target position instead of sagging below it (never
//   beyond the suspension distance: a spring too soft for the car sags).
// - Bullet's engine force is a force at the tyre: the motor torque divided by the radius.
// - Bullet skips the brake of a wheel whose engine force is not zero. Here the brake is
//   always computed by this layer and handed to Bullet as part of the engine force, so that
//   a wheel can brake and drive at once.
// - Bullet's brake is an impulse per step, so it is the brake torque / radius × the step.
// - The wheels act at the start of each step, before the solver adds the step's gravity:
//   a brake that only cancels the current rolling speed lets gravity creep a parked car
//   down a slope by g·dt² each step. The brake therefore also cancels the speed gravity
//   adds over the step, and the body's drag, which takes its share of the speed before
//   gravity adds to it (else a dragged car creeps by g·dt²·(1 - e^(-drag·dt)) a step).
// - The default maximum suspension force (6000 N) is too low for a car: it is 10 × the
//   car's weight here.
// - Bullet's default wheel ray hits the car itself and triggers (a trigger under a wheel
//   would lift it off the ground); this vehicle's rays skip both and obey the layer matrix.
// - The wheel rays cast at boxes exactly (ray_test.h), and the objects around the car are
//   looked up once per step for all of its wheels instead of once per wheel.
#include <memory>
#include <vector>

class btRaycastVehicle;
class btVehicleRaycaster;

namespace engine {
class PhysicsWorld;
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace engine::physics_detail {

class RayCandidates;

class Vehicle {
  public:
    Vehicle(PhysicsWorld& physics, Rigidbody& body, std::vector<WheelCollider*> wheels);
    ~Vehicle();
    Vehicle(const Vehicle&) = delete;
    Vehicle& operator=(const Vehicle&) = delete;

    // Before the Bullet step: hands the wheels' settings and inputs to Bullet.
    void prepare(float seconds);
    // Inside the Bullet step, before the solver: suspension, friction, wheel spin.
    void update(float seconds);
    // After the step: rpm, contact and pose of each wheel for the components.
    void read_back(float seconds);

    // Called by the Bullet vehicle right before its friction pass: turns each wheel's motor
    // and brake into the one engine force Bullet applies.
    void combine_motor_and_brake(float seconds);

  private:
    // The brake impulse of wheel `index` for this step (N·s along its rolling direction).
    float brake_impulse(int index, float seconds, int wheels_on_ground) const;

    PhysicsWorld& physics_;
    Rigidbody& body_;
    std::vector<WheelCollider*> wheels_;
    std::vector<float> motor_force_;         // N at the tyre, this step
    std::vector<float> brake_force_;         // N at the tyre (>= 0), this step
    std::unique_ptr<RayCandidates> around_;  // what the wheel rays may meet, this step
    std::unique_ptr<btVehicleRaycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
};

}  // namespace engine::physics_detail
