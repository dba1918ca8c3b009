#pragma once
// DataNodeExtension: a value in the framework's data tree, optionally kept in the settings
// store under the same key.
#include <string_view>

#include "platform/framework.h"

namespace game::DataNodeExtension {

// Sets the node `key` (created when missing) to `value`. With `save`, an int, float, text
// or bool value is also written to the settings store (GF::Setting()) under `key` with its
// type; object values are not stored.
void SetData(fw::DataNodeComponent& dataNode, std::string_view key, fw::Variable value, bool save);

}  // namespace game::DataNodeExtension
