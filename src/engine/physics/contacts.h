#pragma once
// What a collision notification carries. Notifications are gathered during a fixed step and
// delivered after it (Phase::FixedContacts), so every value describes the state right after
// that step, except the relative velocity, which is taken from before the step's contact
// response (after it the bodies have already bounced apart).
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Collider;
class Rigidbody;

struct ContactPoint {
    Vec3 point{0, 0, 0};   // world position, metres: midway between the two surfaces
    Vec3 normal{0, 1, 0};  // unit world direction from the other collider towards this one
    float separation = 0;  // metres; negative while the surfaces overlap
    Collider* this_collider = nullptr;   // the collider of the side that is notified
    Collider* other_collider = nullptr;  // the collider it touched
};

// Passed to Component::on_collision_enter of each side. The pointers are valid for the
// duration of the call; do not keep them (hold the other node's NodeRef instead).
struct Collision {
    Collider* collider = nullptr;    // the other side's collider, never null
    Rigidbody* rigidbody = nullptr;  // the other side's body; null for a static collider
    // Velocity of the other body minus this side's body, m/s, before the contact response.
    // A static side counts as still. Its length is the impact speed.
    Vec3 relative_velocity{0, 0, 0};
    std::vector<ContactPoint> contacts;  // at least one
};

}  // namespace engine
