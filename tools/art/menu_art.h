#pragma once
// The main menu's and the level list's pictures: round icon buttons, the title ribbon,
// level tiles (open, current, locked) and the page arrows.
#include <string>

namespace art {

// Draws them into OUT_DIR/UI/; returns how many could not be written.
int draw_menu_art(const std::string& out_dir);

}  // namespace art
