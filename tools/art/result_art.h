#pragma once
// The pictures of the level result and skin unlock screens (result_art.cpp).
#include <string>

#include "canvas.h"

namespace art {

// Writes them below `out` (gameover/..., reward/...); false when one could not be written.
bool result_art(const std::string& out, const Font& latin, const Font& cjk);

}  // namespace art
