#pragma once
// The parking lots' and the guide line's pictures: the bay's frame and fill, the heading
// arrow, the target glow, the sign plate with its state icons, the guide line's chevron;
// and the win burst's star and confetti particles (into Effect/).
#include <string>

namespace art {

// Draws them into OUT_DIR/Lot/ and OUT_DIR/Effect/; returns how many could not be written.
int draw_lot_art(const std::string& out_dir);

}  // namespace art
