/*
 * Ties a wheel to the nearest body with physics, searching from its own node upwards, for as long
 * as it is enabled, and works out the pose at which to show it. Enabling and disabling both clear
 * simulated_, so the pose uses the target position until a step fills in travel_.
 */
#include "engine/physics/wheel_collider.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/physics/rigidbody.h"

namespace engine {

WheelCollider::~WheelCollider() {
    // Normally on_disable has run; this covers a wheel freed while its body lives on.
    if (body_) body_->detach_wheel(*this);
}

float WheelCollider::suspension_length() const {
    if (simulated_) return travel_;
    return std::clamp(target_position, 0.f, 1.f) * std::max(0.f, suspension_distance);
}

Vec3 WheelCollider::world_position() const {
    Vec3 p;
    Quat q;
    get_world_pose(p, q);
    return p;
}

Quat WheelCollider::world_rotation() const {
    Vec3 p;
    Quat q;
    get_world_pose(p, q);
    return q;
}

// The spin applies first, about the axle, and the steer then turns the spun wheel. Unsimulated,
// with 0.3 m of travel and target_position 0.5, it hangs 0.15 m below center.
void WheelCollider::get_world_pose(Vec3& position, Quat& rotation) const {
    const Quat r = node().rotation();
    position = node().position() + r * (center - Vec3(0, suspension_length(), 0));
    rotation = glm::normalize(r * glm::angleAxis(glm::radians(steer_angle), kUp) *
                              glm::angleAxis(spin_, kRight));
}

Rigidbody* WheelCollider::find_body() const {
    for (const Node* n = &node(); n; n = n->parent())
        for (Rigidbody* b : n->get_components<Rigidbody>())
            if (b->physics()) return b;
    return nullptr;
}

void WheelCollider::on_enable() {
    joined_ = true;
    simulated_ = false;
    rpm_ = 0;
    grounded_ = false;
    if (Rigidbody* body = find_body()) body->attach_wheel(*this);
}

void WheelCollider::on_disable() {
    joined_ = false;
    if (body_) body_->detach_wheel(*this);
    simulated_ = false;
    rpm_ = 0;
    grounded_ = false;
}

}  // namespace engine
