#pragma once
// The shop's pictures: the backdrop, the light behind the preview car, its podium, and the
// icon tile with its glow and its selected frame.
#include <string>

namespace art {

// Draws them into OUT_DIR/UI/; returns how many could not be written.
int draw_shop_art(const std::string& out_dir);

}  // namespace art
