#pragma once
// The parking lots' and the guide line's pictures: the bay's frame and fill, the heading
// arrow, the target glow, the sign plate with its state icons, and the guide line's chevron.
#include <string>

namespace art {

// Draws them into OUT_DIR/Lot/; returns how many could not be written.
int draw_lot_art(const std::string& out_dir);

}  // namespace art
