/*
 * Makes one mip level by averaging 2x2 blocks.
 */
#include "engine/render/mip_levels.h"

#include <algorithm>

namespace engine {

std::vector<uint8_t> next_mip_level(const uint8_t* rgba, int width, int height, int& out_width,
                                    int& out_height) {
    out_width = std::max(1, width / 2);
    out_height = std::max(1, height / 2);
    std::vector<uint8_t> out(static_cast<size_t>(out_width) * out_height * 4);
    // Clamping lets a side of 1 read its pixel twice. A side of 5 gives 2 pixels, made from
    // columns 0 to 3.
    auto at = [&](int x, int y) {
        return rgba +
               (static_cast<size_t>(std::min(y, height - 1)) * width + std::min(x, width - 1)) * 4;
    };
    for (int y = 0; y < out_height; ++y)
        for (int x = 0; x < out_width; ++x) {
            const uint8_t* a = at(2 * x, 2 * y);
            const uint8_t* b = at(2 * x + 1, 2 * y);
            const uint8_t* c = at(2 * x, 2 * y + 1);
            const uint8_t* d = at(2 * x + 1, 2 * y + 1);
            uint8_t* o = &out[(static_cast<size_t>(y) * out_width + x) * 4];
            // Adding 2 rounds to nearest: 0, 0, 1, 1 sum to 2, and (2 + 2) / 4 gives 1.
            for (int k = 0; k < 4; ++k)
                o[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    return out;
}

}  // namespace engine
