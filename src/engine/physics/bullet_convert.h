#pragma once
// Conversions between the engine's GLM types and Bullet's. Both use the same axes and the
// same rotation maths, so a vector or quaternion maps component by component: the engine's
// left-handed convention lives only in how the axes are named (+X right, +Y up, +Z forward).
// Private to engine/physics.
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "engine/core/math.h"

namespace engine::physics_detail {

inline btVector3 to_bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 to_vec3(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}

inline btQuaternion to_bt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat to_quat(const btQuaternion& q) {
    Quat r;
    r.x = q.x();
    r.y = q.y();
    r.z = q.z();
    r.w = q.w();
    return r;
}

inline btTransform to_bt(const Vec3& position, const Quat& rotation) {
    return btTransform(to_bt(rotation), to_bt(position));
}

}  // namespace engine::physics_detail
