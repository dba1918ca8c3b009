#pragma once
// The rich-text label: the engine's text label with its rich-text tags (size, color, b)
// switched on.
#include "engine/ui/text.h"

namespace game {
using RichText = engine::Text;
}  // namespace game
