#pragma once
// The course's ground textures: asphalt, grass, pavement and the kerb's stripes, each a
// small picture that tiles seamlessly (the game repeats them and builds their mipmaps).
#include <string>

namespace art {

// Writes World/*.png below `out_dir`; returns the number of pictures that failed.
int draw_world_art(const std::string& out_dir);

}  // namespace art
