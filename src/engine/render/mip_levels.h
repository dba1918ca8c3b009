#pragma once
// Mipmap levels made on the CPU from a picture's pixels. A backend uploads them with the
// picture instead of asking the driver to build them: software GL drivers build mipmaps with
// a blit program compiled at first use, which stalls the first frame that shows such a
// picture.
#include <cstdint>
#include <vector>

namespace engine {

// The level below a `width` x `height` RGBA8 picture (rows from the top, 4 bytes a pixel):
// half the size in each direction, rounded down as GL sizes levels (at least 1), each pixel the
// rounded mean of the 2x2 block above it; a side of one pixel repeats it. Writes the level's
// size to `out_width` / `out_height`.
std::vector<uint8_t> next_mip_level(const uint8_t* rgba, int width, int height, int& out_width,
                                    int& out_height);

}  // namespace engine
