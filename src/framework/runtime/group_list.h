#pragma once
// Reading a manager template's "groups" list, shared by the entity and UI managers:
//   "groups": ["Default", {"name": "Effect", "<key>": 32}, ...]
// Each entry is a name, or an object with a "name" and at most the one integer setting
// `key` (an entity group's "capacity", a UI group's "depth").
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/json_value.h"

namespace fw {

// Calls `add(name, value, error)` for every entry in order, with `fallback` where the entry
// gives no value. False with `error` set on a malformed list or entry, or when `add`
// refuses (it sets `error` itself).
bool read_group_list(
    const engine::Json& list, std::string_view key, int fallback,
    const std::function<bool(std::string name, int value, std::string& error)>& add,
    std::string& error);

}  // namespace fw
