/*
 * Turns the speed change measured in each fixed step into a pitch angle and poses the listed parts
 * with it. The first step records each part's rest pose, and every later pose is computed from
 * that rest pose, so rounding does not build up. Disabling puts the rest poses back.
 */
#include "engine/physics/body_pitch.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// With the defaults, -5 m/s² gives 1.5 degrees, -10 gives 3 cut to 2.5, and +5 gives -1. A
// non-finite value aims at level, since a NaN would stay in angle_ and rate_.
float BodyPitch::target_for(float accel) const {
    if (!std::isfinite(accel)) return 0;
    if (accel < 0) return std::min(-accel * dive_per_accel, max_dive);
    return -std::min(accel * squat_per_accel, max_squat);
}

void BodyPitch::on_enable() {
    // Makes the next step take its acceleration as 0 instead of comparing with a speed from before
    // the pause.
    has_speed_ = false;
    angle_ = rate_ = 0;
}

void BodyPitch::on_disable() {
    restore();
    angle_ = rate_ = 0;
    has_speed_ = false;
}

void BodyPitch::find_parts() {
    // Set before the search, so missing paths are not looked up or logged again at every step.
    found_ = true;
    parts_.clear();
    for (const std::string& path : nodes) {
        Node* n = node().find(path);
        if (!n || n == &node()) {
            log_warning("BodyPitch on '" + node().name() + "': no node \"" + path +
                        "\" below it to pitch; skipped.");
            continue;
        }
        parts_.push_back({n->ref(), n->local_position(), n->local_rotation()});
    }
}

void BodyPitch::on_fixed_update() {
    const Rigidbody* body = node().get_component<Rigidbody>();
    if (!body) return;
    if (!found_) find_parts();
    const float dt = Time::fixed_delta_time;
    const float speed = glm::dot(body->velocity(), node().forward());
    // A drop from 10 to 9.9 m/s in one 0.02 s step reads as -5 m/s².
    const float accel = has_speed_ ? (speed - last_speed_) / dt : 0.f;
    last_speed_ = speed;
    has_speed_ = true;

    // Spring-damper toward the aim, semi-implicit Euler (stable at this step and rate).
    const float omega = 2 * glm::pi<float>() * std::max(frequency, 0.f);
    // From rest with an aim of 1.5 degrees at 1.6 Hz, omega is about 10.05, so one step gives a
    // rate near 3 degrees/s and an angle near 0.06.
    rate_ += (omega * omega * (target_for(accel) - angle_) - 2 * damping * omega * rate_) * dt;
    angle_ += rate_ * dt;
    if (angle_ > max_dive || angle_ < -max_squat) {
        angle_ = std::clamp(angle_, -max_squat, max_dive);
        // Without this the spring would keep pushing into the limit and leave it late.
        rate_ = 0;
    }
    apply();
}

void BodyPitch::apply() {
    // The turn about the pivot's X axis, in this node's frame, carried into each part's
    // parent frame (the parts may sit below intermediate nodes such as "Graphics").
    const Mat4 turn = glm::translate(Mat4(1.f), pivot) *
                      glm::mat4_cast(glm::angleAxis(glm::radians(angle_), kRight)) *
                      glm::translate(Mat4(1.f), -pivot);
    const Mat4 owner = node().world_matrix();
    for (const Part& part : parts_) {
        const auto n = part.node.lock();
        if (!n) continue;
        const Node* parent = n->parent();
        // Maps the parent's space into this node's; for a direct child it is the identity and
        // inParent equals turn.
        const Mat4 toOwner = glm::inverse(owner) * (parent ? parent->world_matrix() : Mat4(1.f));
        const Mat4 inParent = glm::inverse(toOwner) * turn * toOwner;
        n->set_local_position(Vec3(inParent * Vec4(part.position, 1)));
        n->set_local_rotation(glm::normalize(glm::quat_cast(glm::mat3(inParent)) * part.rotation));
    }
}

void BodyPitch::restore() {
    for (const Part& part : parts_)
        if (const auto n = part.node.lock()) {
            n->set_local_position(part.position);
            n->set_local_rotation(part.rotation);
        }
}

}  // namespace engine
