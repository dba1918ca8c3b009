#pragma once
// Reading typed values from JSON for template fields. Each read_json_value returns false
// and fills `error` with what was expected when the JSON does not fit the type.
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"

namespace engine {

using Json = nlohmann::json;

bool read_json_value(const Json& j, bool& out, std::string& error);
bool read_json_value(const Json& j, int& out, std::string& error);
bool read_json_value(const Json& j, float& out, std::string& error);
bool read_json_value(const Json& j, double& out, std::string& error);
bool read_json_value(const Json& j, std::string& out, std::string& error);
bool read_json_value(const Json& j, Vec2& out, std::string& error);
bool read_json_value(const Json& j, Vec3& out, std::string& error);
bool read_json_value(const Json& j, Vec4& out, std::string& error);
// [r, g, b], [r, g, b, a] (0..1) or an HTML colour text ("#FFCC00").
bool read_json_value(const Json& j, Color& out, std::string& error);
// Euler degrees [x, y, z].
bool read_json_value(const Json& j, Quat& out, std::string& error);

template <class E>
requires std::is_enum_v<E>
bool read_json_value(const Json& j, E& out, std::string& error) {
    int v = 0;
    if (!read_json_value(j, v, error)) return false;
    out = static_cast<E>(v);
    return true;
}

template <class T>
bool read_json_value(const Json& j, std::vector<T>& out, std::string& error) {
    if (!j.is_array()) {
        error = "expected an array";
        return false;
    }
    std::vector<T> values;
    for (size_t i = 0; i < j.size(); ++i) {
        T v{};
        if (!read_json_value(j[i], v, error)) {
            error = "element " + std::to_string(i) + ": " + error;
            return false;
        }
        values.push_back(std::move(v));
    }
    out = std::move(values);
    return true;
}

}  // namespace engine
