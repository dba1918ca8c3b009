#pragma once
// The JSON reader and writer the game uses (player data, dictionaries, version files).
#include <nlohmann/json.hpp>

namespace game {
using Json = nlohmann::json;
}  // namespace game
