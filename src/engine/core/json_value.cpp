/*
 * Turns parsed JSON into engine values, one overload per target type, refusing a value of the
 * wrong kind instead of converting it. Single floats go through to_float and fixed-size float
 * arrays through read_floats, which fills a scratch array in the caller. The rotation overload
 * builds on the Vec3 one, the colour overload on parse_html_color or read_floats. A result is
 * assigned after its checks have passed, so a failed read leaves the caller's value as it was.
 */
#include "engine/core/json_value.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

namespace {

// A JSON number as a float; false for a value beyond the float range (it would become
// infinite).
bool to_float(const Json& j, float& out) {
    // Read as a double so the range can be tested before narrowing. The negated test also turns
    // away NaN, which fails the comparison. 1e39 is refused, as the largest float is about 3.4e38.
    const double v = j.get<double>();
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(v);
    return true;
}

// Stores elements as it goes, so a bad third element leaves the first two written. Callers
// therefore pass a local array and copy from it on success.
bool read_floats(const Json& j, float* out, size_t n, std::string& error) {
    if (!j.is_array() || j.size() != n) {
        error = "expected an array of " + std::to_string(n) + " numbers";
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            error = "expected an array of " + std::to_string(n) + " numbers";
            return false;
        }
        if (!to_float(j[i], out[i])) {
            error = "element " + std::to_string(i) + ": expected a number within the float range";
            return false;
        }
    }
    return true;
}

}  // namespace

bool read_json_value(const Json& j, bool& out, std::string& error) {
    if (!j.is_boolean()) {
        error = "expected true or false";
        return false;
    }
    out = j.get<bool>();
    return true;
}

bool read_json_value(const Json& j, int& out, std::string& error) {
    // Tests how the number is stored, not its value: 3.0 is held as floating point and is refused.
    if (!j.is_number_integer()) {
        error = "expected an integer";
        return false;
    }
    // An unsigned value is compared as unsigned, because one above the int64_t maximum would turn
    // negative in a signed read and could seem to fit. 3000000000 is above 2147483647 and fails.
    constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Read as 64 bits first: a cast straight to int would wrap a value out of range.
    const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t{hi}
                                             : j.get<int64_t>() >= lo && j.get<int64_t>() <= hi;
    if (!fits) {
        error = "expected an integer in the int range (" + std::to_string(lo) + " to " +
                std::to_string(hi) + ")";
        return false;
    }
    out = static_cast<int>(j.get<int64_t>());
    return true;
}

bool read_json_value(const Json& j, float& out, std::string& error) {
    if (!j.is_number()) {
        error = "expected a number";
        return false;
    }
    if (!to_float(j, out)) {
        error = "expected a number within the float range";
        return false;
    }
    return true;
}

bool read_json_value(const Json& j, double& out, std::string& error) {
    if (!j.is_number()) {
        error = "expected a number";
        return false;
    }
    out = j.get<double>();
    return true;
}

bool read_json_value(const Json& j, std::string& out, std::string& error) {
    if (!j.is_string()) {
        error = "expected a text";
        return false;
    }
    out = j.get<std::string>();
    return true;
}

bool read_json_value(const Json& j, Vec2& out, std::string& error) {
    float v[2];
    if (!read_floats(j, v, 2, error)) return false;
    out = {v[0], v[1]};
    return true;
}

bool read_json_value(const Json& j, Vec3& out, std::string& error) {
    float v[3];
    if (!read_floats(j, v, 3, error)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

bool read_json_value(const Json& j, Vec4& out, std::string& error) {
    float v[4];
    if (!read_floats(j, v, 4, error)) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

bool read_json_value(const Json& j, Color& out, std::string& error) {
    if (j.is_string()) {
        if (parse_html_color(j.get<std::string>(), out)) return true;
        error = "expected a colour such as \"#FFCC00\"";
        return false;
    }
    // Alpha starts at 1 and keeps that value when the array has three elements. Channels are not
    // clamped to 0..1.
    float v[4] = {1, 1, 1, 1};
    if (j.is_array() && j.size() == 3) {
        if (!read_floats(j, v, 3, error)) return false;
    } else if (!read_floats(j, v, 4, error)) {
        error = "expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\"";
        return false;
    }
    out = Color(v[0], v[1], v[2], v[3]);
    return true;
}

bool read_json_value(const Json& j, Quat& out, std::string& error) {
    Vec3 e;
    if (!read_json_value(j, e, error)) {
        // Replaces the Vec3 message, which would not say that the numbers are angles.
        error = "expected Euler degrees [x, y, z]";
        return false;
    }
    out = quat_from_euler(e);
    return true;
}

}  // namespace engine
