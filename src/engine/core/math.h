#pragma once
// Vector maths of the engine. World: metres, Y up, +Z forward, +X right.
// Euler angles are degrees, applied roll (Z), then pitch (X), then yaw (Y):
// yaw 0 faces +Z, yaw 90 faces +X, pitch 90 looks straight down.
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Linear RGBA colour, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    friend constexpr bool operator==(const Color&, const Color&) = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// Parses an HTML-style colour: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a common colour
// name ("red", "white", ...). Returns false (and leaves `out` alone) when it cannot.
bool parse_html_color(std::string_view text, Color& out);

Color lerp(const Color& a, const Color& b, float t);

// Rotation from Euler degrees (x = pitch, y = yaw, z = roll), roll first, then pitch, then yaw.
Quat quat_from_euler(const Vec3& degrees);
// Euler degrees of a rotation, each in 0..360, the inverse of quat_from_euler.
Vec3 euler_from_quat(const Quat& q);

constexpr Vec3 kForward{0, 0, 1};
constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kRight{1, 0, 0};

// Signed shortest difference b - a of two angles in degrees, in -180..180.
float delta_angle(float a, float b);

}  // namespace engine
