#include "engine/render/mip_levels.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

struct MipCase {
    const char* name;
    int width, height;
    std::vector<uint8_t> pixels;  // one channel, repeated into all four
    int want_width, want_height;
    std::vector<uint8_t> want;
};

TEST(NextMipLevel, HalvesEachSideAveragingTwoByTwoBlocks) {
    const MipCase cases[] = {
        // A checker of black and white one-pixel squares becomes an even grey (rounded).
        {"checker",
         4,
         4,
         {0, 255, 0, 255, 255, 0, 255, 0, 0, 255, 0, 255, 255, 0, 255, 0},
         2,
         2,
         {128, 128, 128, 128}},
        {"blocks keep their own pixels", 4, 2, {10, 20, 90, 90, 30, 40, 90, 90}, 2, 1, {25, 90}},
        // A side of one stays one; the other still halves.
        {"column", 1, 4, {0, 100, 200, 255}, 1, 2, {50, 228}},
        {"row", 4, 1, {0, 100, 200, 255}, 2, 1, {50, 228}},
        // Odd sides halve rounding down, as GL sizes the levels.
        {"odd width", 3, 2, {0, 60, 255, 0, 60, 255}, 1, 1, {30}},
        {"odd both", 3, 3, {9, 9, 200, 9, 9, 200, 100, 100, 50}, 1, 1, {9}},
    };
    for (const MipCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rgba;
        for (uint8_t v : c.pixels) rgba.insert(rgba.end(), {v, v, v, v});
        int w = 0, h = 0;
        const std::vector<uint8_t> out = next_mip_level(rgba.data(), c.width, c.height, w, h);
        EXPECT_EQ(w, c.want_width);
        EXPECT_EQ(h, c.want_height);
        ASSERT_EQ(out.size(), c.want.size() * 4);
        for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], c.want[i / 4]) << "byte " << i;
    }
}

TEST(NextMipLevel, ChannelsAreAveragedApart) {
    // Opaque red beside transparent blue: half red, half blue, half covered.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 0};
    int w = 0, h = 0;
    const std::vector<uint8_t> out = next_mip_level(rgba.data(), 2, 1, w, h);
    EXPECT_EQ(out, (std::vector<uint8_t>{128, 0, 128, 128}));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
}

TEST(NextMipLevel, ChainFromAnyPictureEndsAtOnePixel) {
    std::vector<uint8_t> level(static_cast<size_t>(37) * 5 * 4, 77);
    int w = 37, h = 5, steps = 0;
    while (w > 1 || h > 1) {
        int lw = 0, lh = 0;
        level = next_mip_level(level.data(), w, h, lw, lh);
        w = lw;
        h = lh;
        ++steps;
        ASSERT_EQ(level.size(), static_cast<size_t>(w) * h * 4);
    }
    EXPECT_EQ(steps, 5);  // 37 -> 18 -> 9 -> 4 -> 2 -> 1
    EXPECT_EQ(level[0], 77);
}

}  // namespace
}  // namespace engine
