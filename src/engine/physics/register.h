#pragma once
// Template names and fields of the physics components, so that scenes and templates can
// name them:
//   "Rigidbody": mass (kg, > 0), is_kinematic, center_of_mass ([x,y,z] metres in the node's
//     frame), can_sleep, max_depenetration_velocity (m/s, > 0), drag and angular_drag (per
//     second, >= 0)
//   every collider: is_trigger, center ([x,y,z] metres in the node's frame)
//   "BoxCollider": size ([x,y,z] full edge lengths, metres)
//   "SphereCollider": radius (metres)
//   "CapsuleCollider": radius, height (metres, full length with both caps), direction (0 X,
//     1 Y, 2 Z)
//   "MeshCollider": vertices ([[x,y,z], ...] metres in the node's frame), indices (three per
//     triangle), convex
//   "WheelCollider": radius, center, suspension_distance (metres), spring (N/m), damper
//     (N·s/m), target_position (0..1), grip, roll_influence (0..1), motor_torque,
//     brake_torque (N·m), steer_angle (degrees)
namespace engine {

class ComponentRegistry;

void register_physics_components(ComponentRegistry& registry);

}  // namespace engine
