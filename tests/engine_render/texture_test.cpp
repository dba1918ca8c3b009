// Textures made by their size hold no pixel memory until their pixels are used, and then
// read as transparent black of exactly their size.
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

// Checks through the public accessors when a Texture makes its pixel buffer and what it then
// holds. A pixel vector that is empty or of the wrong length counts as none given, so both cases
// start unmade; one of exactly width * height * 4 bytes is kept as it is. Releasing returns a
// texture to the unmade state, and the next write makes a new zeroed buffer.
TEST(Texture, MadeBySizeItsPixelsAppearAtTheFirstUseAsTransparentBlack) {
    struct Case {
        const char* what;
        std::vector<uint8_t> rgba;
    } cases[] = {
        {"no pixels", {}},
        {"pixels of another size", std::vector<uint8_t>(7, 0xff)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass needs a fresh texture, because either accessor makes the pixels and
        // pixels_made() would then already be true.
        for (bool write : {false, true}) {
            Texture t(64, 32, c.rgba);
            t.set_render_target(true);
            EXPECT_EQ(t.width(), 64);
            EXPECT_EQ(t.height(), 32);
            EXPECT_FALSE(t.pixels_made());
            if (write) {
                auto& px = t.mutable_pixels();
                ASSERT_EQ(px.size(), 64u * 32 * 4);
                px[5] = 9;
            }
            const std::vector<uint8_t>& px = t.pixels();
            EXPECT_TRUE(t.pixels_made());
            ASSERT_EQ(px.size(), 64u * 32 * 4);
            EXPECT_EQ(px[5], write ? 9 : 0);
            // The buffer has 64 * 32 * 4 = 8192 bytes; the bool counts as 1, so 8191 zeros are
            // expected after the write and 8192 without it.
            EXPECT_EQ(std::count(px.begin(), px.end(), 0), static_cast<long>(px.size()) - write);
        }
    }
    Texture given(1, 1, {1, 2, 3, 4});
    EXPECT_TRUE(given.pixels_made());
    EXPECT_EQ(given.pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
    Texture empty(0, 0);
    EXPECT_TRUE(empty.pixels().empty());
}

TEST(Texture, AReleasedTextureWrittenAgainStartsFromTransparentBlack) {
    Texture t(2, 2, std::vector<uint8_t>(16, 0xff));
    t.release_pixels();
    EXPECT_FALSE(t.pixels_made());
    EXPECT_TRUE(t.pixels_released());
    auto& px = t.mutable_pixels();
    EXPECT_EQ(px, std::vector<uint8_t>(16, 0));
    EXPECT_FALSE(t.pixels_released());
}

}  // namespace
}  // namespace engine
