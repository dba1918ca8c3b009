/*
 * Turns a JSON list of groups into one callback per entry, stopping at the first error.
 */
#include "framework/runtime/group_list.h"

namespace fw {

bool read_group_list(
    const engine::Json& list, std::string_view key, int fallback,
    const std::function<bool(std::string name, int value, std::string& error)>& add,
    std::string& error) {
    const std::string key_text(key);
    if (!list.is_array()) {
        error = "expected an array of group names or {\"name\", \"" + key_text + "\"} objects";
        return false;
    }
    for (const engine::Json& g : list) {
        std::string name;
        // Starts from the fallback for each entry, so one entry's setting never carries over to
        // the next: with key "capacity" and fallback 16, {"name": "Effect", "capacity": 32} gives
        // 32 and a following "Default" gives 16.
        int value = fallback;
        if (g.is_string()) {
            name = g.get<std::string>();
        } else if (g.is_object() && g.contains("name") && g["name"].is_string()) {
            name = g["name"].get<std::string>();
            for (auto& [k, v] : g.items()) {
                if (k == "name") continue;
                if (k != key_text) {
                    error = "unknown group key \"" + k + "\"";
                    return false;
                }
                if (!engine::read_json_value(v, value, error)) return false;
            }
        } else {
            error = "a group is a name or an object with a \"name\"";
            return false;
        }
        // Nothing is rolled back: when a later entry fails, the earlier ones have already been
        // added.
        if (!add(std::move(name), value, error)) return false;
    }
    return true;
}

}  // namespace fw
