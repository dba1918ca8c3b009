/*
 * Registers the physics components with the component registry, giving each a type name and the
 * fields that JSON may set on it. Fields backed by a setter go through a Reader, which parses the
 * JSON into a local value, checks it where a limit applies and only then calls the setter, so a
 * refused value leaves the component as it was. The collider types share one helper for their
 * common fields and then add their own. Wheel and body pitch fields are bound straight to data
 * members instead, with no Reader from here in between.
 */
#include "engine/physics/register.h"

#include <cmath>
#include <functional>

#include "engine/core/templates.h"
#include "engine/physics/body_pitch.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

namespace {

// Applies one JSON value to a component. Returns false when the value is refused, with the string
// carrying the reason for the checks made here.
template <class T>
using Reader = std::function<bool(T&, const Json&, std::string&)>;

// A float that must be above zero, handed to a setter.
template <class T>
Reader<T> positive(void (T::*setter)(float)) {
    return [setter](T& c, const Json& j, std::string& e) {
        float v = 0;
        if (!read_json_value(j, v, e)) return false;
        // Written as !(v > 0) so that NaN, which fails every ordering comparison, is refused along
        // with 0 and negatives; isfinite then stops infinity.
        if (!(v > 0) || !std::isfinite(v)) {
            e = "must be a number above 0";
            return false;
        }
        (c.*setter)(v);
        return true;
    };
}

// A float of 0 or more, handed to a setter.
template <class T>
Reader<T> non_negative(void (T::*setter)(float)) {
    return [setter](T& c, const Json& j, std::string& e) {
        float v = 0;
        if (!read_json_value(j, v, e)) return false;
        // Differs from positive only at zero: a drag of 0 passes here, while a mass of 0 is
        // refused there. NaN fails the comparison and is refused too.
        if (!(v >= 0) || !std::isfinite(v)) {
            e = "must be a number of 0 or more";
            return false;
        }
        (c.*setter)(v);
        return true;
    };
}

template <class T, class V>
Reader<T> setter(void (T::*set)(V)) {
    return [set](T& c, const Json& j, std::string& e) {
        // V may be a const reference, as in set_center(const Vec3&), so it is stripped to get a
        // plain local that the parser can write to.
        std::remove_cvref_t<V> v{};
        if (!read_json_value(j, v, e)) return false;
        (c.*set)(v);
        return true;
    };
}

template <class T>
void collider_fields(ComponentTypeBuilder<T>& b) {
    // T is spelled out because the setters belong to Collider: with T fixed, the base member
    // pointer converts to one of the derived type, and the Reader matches this builder.
    b.field("is_trigger", setter<T, bool>(&Collider::set_trigger))
        .field("center", setter<T, const Vec3&>(&Collider::set_center));
}

}  // namespace

void register_physics_components(ComponentRegistry& registry) {
    registry.add<Rigidbody>("Rigidbody")
        .field("mass", positive<Rigidbody>(&Rigidbody::set_mass))
        .field("is_kinematic", setter<Rigidbody, bool>(&Rigidbody::set_kinematic))
        .field("center_of_mass", setter<Rigidbody, const Vec3&>(&Rigidbody::set_center_of_mass))
        .field("can_sleep", setter<Rigidbody, bool>(&Rigidbody::set_can_sleep))
        .field("drag", non_negative<Rigidbody>(&Rigidbody::set_drag))
        .field("angular_drag", non_negative<Rigidbody>(&Rigidbody::set_angular_drag))
        .field("max_depenetration_velocity",
               positive<Rigidbody>(&Rigidbody::set_max_depenetration_velocity));

    // The builder is held in a variable because collider_fields takes it by non-const reference,
    // which a temporary could not bind to.
    auto box = registry.add<BoxCollider>("BoxCollider");
    collider_fields(box);
    box.field("size", setter<BoxCollider, const Vec3&>(&BoxCollider::set_size));

    auto sphere = registry.add<SphereCollider>("SphereCollider");
    collider_fields(sphere);
    sphere.field("radius", positive<SphereCollider>(&SphereCollider::set_radius));

    auto capsule = registry.add<CapsuleCollider>("CapsuleCollider");
    collider_fields(capsule);
    capsule.field("radius", positive<CapsuleCollider>(&CapsuleCollider::set_radius))
        .field("height", positive<CapsuleCollider>(&CapsuleCollider::set_height))
        .field("direction",
               Reader<CapsuleCollider>([](CapsuleCollider& c, const Json& j, std::string& e) {
                   int axis = 0;
                   if (!read_json_value(j, axis, e)) return false;
                   if (axis < 0 || axis > 2) {
                       e = "must be 0 (X), 1 (Y) or 2 (Z)";
                       return false;
                   }
                   c.set_direction(axis);
                   return true;
               }));

    auto mesh = registry.add<MeshCollider>("MeshCollider");
    collider_fields(mesh);
    mesh.field("convex", setter<MeshCollider, bool>(&MeshCollider::set_convex))
        .field("vertices", Reader<MeshCollider>([](MeshCollider& c, const Json& j, std::string& e) {
                   // Vertices and indices arrive as separate fields, so each reader changes its
                   // own half of a copy and hands the whole mesh back. Either may come first, and
                   // set_mesh can see one without the other.
                   ColliderMesh m = c.mesh();
                   if (!read_json_value(j, m.vertices, e)) return false;
                   c.set_mesh(std::move(m));
                   return true;
               }))
        .field("indices", Reader<MeshCollider>([](MeshCollider& c, const Json& j, std::string& e) {
                   std::vector<int> indices;
                   if (!read_json_value(j, indices, e)) return false;
                   // Seven indices leave a remainder of 1 and are refused; an empty list passes
                   // and clears the triangles.
                   if (indices.size() % 3 != 0) {
                       e = "needs three indices per triangle";
                       return false;
                   }
                   ColliderMesh m = c.mesh();
                   m.indices.clear();
                   for (int i : indices) {
                       // Read as int so the sign can be tested: the cast below would turn -1 into
                       // 4294967295. Returning here drops only the local copy, so the collider
                       // keeps its previous mesh.
                       if (i < 0) {
                           e = "indices must not be negative";
                           return false;
                       }
                       m.indices.push_back(static_cast<uint32_t>(i));
                   }
                   c.set_mesh(std::move(m));
                   return true;
               }));

    // These are pointers to data members, so no setter runs on assignment. A field that needs a
    // limit or a side effect has to go through a Reader like those above.
    registry.add<WheelCollider>("WheelCollider")
        .field("radius", &WheelCollider::radius)
        .field("center", &WheelCollider::center)
        .field("suspension_distance", &WheelCollider::suspension_distance)
        .field("spring", &WheelCollider::spring)
        .field("damper", &WheelCollider::damper)
        .field("target_position", &WheelCollider::target_position)
        .field("grip", &WheelCollider::grip)
        .field("roll_influence", &WheelCollider::roll_influence)
        .field("motor_torque", &WheelCollider::motor_torque)
        .field("brake_torque", &WheelCollider::brake_torque)
        .field("steer_angle", &WheelCollider::steer_angle);

    registry.add<BodyPitch>("BodyPitch")
        .field("nodes", &BodyPitch::nodes)
        .field("pivot", &BodyPitch::pivot)
        .field("dive_per_accel", &BodyPitch::dive_per_accel)
        .field("squat_per_accel", &BodyPitch::squat_per_accel)
        .field("max_dive", &BodyPitch::max_dive)
        .field("max_squat", &BodyPitch::max_squat)
        .field("frequency", &BodyPitch::frequency)
        .field("damping", &BodyPitch::damping);
}

}  // namespace engine
