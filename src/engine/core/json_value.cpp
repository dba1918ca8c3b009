#include "engine/core/json_value.h"

namespace engine {

namespace {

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
        out[i] = j[i].get<float>();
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
    if (!j.is_number_integer()) {
        error = "expected an integer";
        return false;
    }
    out = j.get<int>();
    return true;
}

bool read_json_value(const Json& j, float& out, std::string& error) {
    if (!j.is_number()) {
        error = "expected a number";
        return false;
    }
    out = j.get<float>();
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
        error = "expected Euler degrees [x, y, z]";
        return false;
    }
    out = quat_from_euler(e);
    return true;
}

}  // namespace engine
