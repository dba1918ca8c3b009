/*
 * Parses and blends colours, and converts between Euler degrees and quaternions. The two rotation
 * functions must agree on one order, yaw * pitch * roll: euler_from_quat reads its angles from
 * matrix elements that have their meaning in that order alone. The colour parser looks a word up
 * in a fixed table and decodes text starting with '#' as hex digits.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace engine {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    const char* name;
    Color color;
};

// Names must be lower case, since parse_html_color lowers the text before comparing.
constexpr NamedColor kNamedColors[] = {
    {"red", {1, 0, 0, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"blue", {0, 0, 1, 1}},
    {"darkblue", {0, 0, 0.627f, 1}},
    {"lightblue", {0.678f, 0.847f, 0.902f, 1}},
    {"purple", {0.502f, 0, 0.502f, 1}},
    {"yellow", {1, 1, 0, 1}},
    {"lime", {0, 1, 0, 1}},
    {"fuchsia", {1, 0, 1, 1}},
    {"white", {1, 1, 1, 1}},
    {"silver", {0.753f, 0.753f, 0.753f, 1}},
    {"grey", {0.502f, 0.502f, 0.502f, 1}},
    {"gray", {0.502f, 0.502f, 0.502f, 1}},
    {"black", {0, 0, 0, 1}},
    {"orange", {1, 0.647f, 0, 1}},
    {"brown", {0.647f, 0.165f, 0.165f, 1}},
    {"maroon", {0.502f, 0, 0, 1}},
    {"green", {0, 0.502f, 0, 1}},
    {"olive", {0.502f, 0.502f, 0, 1}},
    {"navy", {0, 0, 0.502f, 1}},
    {"teal", {0, 0.502f, 0.502f, 1}},
    {"aqua", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
};

}  // namespace

bool parse_html_color(std::string_view text, Color& out) {
    if (text.empty()) return false;
    if (text[0] != '#') {
        std::string lower(text);
        // The unsigned char parameter matters: std::tolower is undefined for a negative char.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const auto& n : kNamedColors) {
            if (lower == n.name) {
                out = n.color;
                return true;
            }
        }
        return false;
    }
    std::string_view hex = text.substr(1);
    // Checked up front, so the -1 of hex_digit cannot reach the sums below.
    for (char c : hex)
        if (hex_digit(c) < 0) return false;
    float ch[4] = {1, 1, 1, 1};
    if (hex.size() == 3 || hex.size() == 4) {
        // One digit stands for a doubled pair, and times 17 does that: 8 becomes 136, which is
        // 0x88.
        for (size_t i = 0; i < hex.size(); ++i) ch[i] = hex_digit(hex[i]) * 17 / 255.0f;
    } else if (hex.size() == 6 || hex.size() == 8) {
        // "CC" gives 12 * 16 + 12 = 204, and 204 / 255 = 0.8. Six digits leave alpha at 1.
        for (size_t i = 0; i < hex.size() / 2; ++i)
            ch[i] = (hex_digit(hex[2 * i]) * 16 + hex_digit(hex[2 * i + 1])) / 255.0f;
    } else {
        return false;
    }
    out = Color(ch[0], ch[1], ch[2], ch[3]);
    return true;
}

// `t` is not clamped, so values outside 0..1 go beyond the two colours.
Color lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Quat quat_from_euler(const Vec3& d) {
    const Vec3 r = glm::radians(d);
    const Quat qy = glm::angleAxis(r.y, kUp);
    const Quat qx = glm::angleAxis(r.x, kRight);
    const Quat qz = glm::angleAxis(r.z, kForward);
    // The rightmost factor acts first: roll, then pitch, then yaw.
    return qy * qx * qz;
}

Vec3 euler_from_quat(const Quat& q_in) {
    const Quat q = glm::normalize(q_in);
    // Rotation matrix of q = Ry * Rx * Rz; read the angles back from its elements.
    const glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]; with R = Ry Rx Rz: R[1][2] (row 2? ) handled via the standard YXZ decomposition.
    const float sx = -m[2][1];  // -R(1,2) in row/col terms: sin(pitch)
    float pitch, yaw, roll;
    // Close to straight up or down (within about 0.26 degrees) yaw and roll turn about the same
    // axis and cannot be told apart. The other branch sets roll to 0 and gives the whole turn to
    // yaw.
    if (std::abs(sx) < 0.99999f) {
        pitch = std::asin(std::clamp(sx, -1.0f, 1.0f));
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        pitch = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0;
    }
    // fmod keeps the sign, so -30 becomes 330. Results just below 360 snap to 0, so a tiny
    // negative rounding error does not show up as nearly a full turn.
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        if (deg < 0) deg += 360.0f;
        if (deg >= 359.9995f) deg = 0;
        return deg;
    };
    return {wrap(glm::degrees(pitch)), wrap(glm::degrees(yaw)), wrap(glm::degrees(roll))};
}

float delta_angle(float a, float b) {
    // From 350 to 10 the raw difference is -340, which becomes 20. Exactly 180 and -180 stay as
    // they are.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

}  // namespace engine
