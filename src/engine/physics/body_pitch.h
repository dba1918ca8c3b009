#pragma once
// BodyPitch: tips the body of a vehicle about its lateral axis from how hard the vehicle
// speeds up or slows down, the way a sprung body dips its nose under braking and squats
// under pick-up. Purely visual: it turns only the listed child nodes (the body's meshes),
// never the node with the rigid body, its colliders or its wheels, so the physics is the
// same with or without it.
//
// Every fixed step it reads the rigid body on its own node: the change of the velocity
// along the node's forward axis is the longitudinal acceleration a (m/s²). The pitch it
// aims at is a × `squat_per_accel` nose up while a > 0 (at most `max_squat` degrees) and
// −a × `dive_per_accel` nose down while a < 0 (at most `max_dive`); the angle follows that
// aim through a spring-damper (`frequency` Hz, `damping` ratio), so it eases in, settles
// with a small rebound and returns to level when the speed holds or the vehicle stands.
// The listed nodes turn about `pivot` (in this node's frame) around its X axis.
//
// Template name "BodyPitch"; fields "nodes" (paths below this node, e.g. "Graphics/Body";
// a missing one is logged once and skipped), "pivot", "dive_per_accel", "squat_per_accel"
// (degrees per m/s²), "max_dive", "max_squat" (degrees), "frequency", "damping".
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/node.h"

namespace engine {

class BodyPitch : public Component {
  public:
    BodyPitch() { set_draw_only(); }  // it turns meshes only
    std::vector<std::string> nodes;
    Vec3 pivot{0, 0, 0};
    float dive_per_accel = 0.3f;   // degrees per m/s² of slowing down
    float squat_per_accel = 0.2f;  // degrees per m/s² of speeding up
    float max_dive = 2.5f;         // degrees, nose down
    float max_squat = 1.5f;        // degrees, nose up
    float frequency = 1.6f;        // Hz of the spring
    float damping = 0.6f;          // ratio of critical damping

    // Degrees, + nose down (diving), − nose up (squatting).
    float pitch() const { return angle_; }
    // The aim for a longitudinal acceleration of `accel` m/s² (same sign as pitch()).
    float target_for(float accel) const;

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_fixed_update() override;

  private:
    struct Part {
        NodeRef node;
        Vec3 position{0, 0, 0};  // the rest pose, local to its parent
        Quat rotation{1, 0, 0, 0};
    };
    void find_parts();
    void apply();
    void restore();

    std::vector<Part> parts_;
    bool found_ = false;
    bool has_speed_ = false;
    float last_speed_ = 0;  // m/s along forward at the last step
    float angle_ = 0, rate_ = 0;
};

}  // namespace engine
