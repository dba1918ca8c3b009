// The 3D text's font chain: fonts are read at their first use, a file that is no font is
// skipped for the next one, and a character comes from the first font that has it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "engine/render/font_atlas.h"
#include "support/test_folder.h"

namespace engine {
namespace {

TEST(FontAtlas, AMissingFileIsRefusedAndAFileThatIsNoFontIsSkipped) {
    const testsupport::TestFolder folder;
    FontAtlas atlas;
    EXPECT_FALSE(atlas.add_font_file(folder.file("no_such_font.ttf")));
    EXPECT_FALSE(atlas.has_fonts());

    const std::string junk = folder.file("not_a_font.ttf");
    std::ofstream(junk, std::ios::binary) << "this is not a TrueType font";
    ASSERT_TRUE(atlas.add_font_file(junk));
    ASSERT_TRUE(atlas.add_font_file(default_font_dir() + "/Comfortaa-Bold.ttf"));
    ASSERT_TRUE(atlas.add_font_file(default_font_dir() + "/DroidSansFallbackSubset.ttf"));
    EXPECT_EQ(atlas.texture(), nullptr);  // nothing rasterised yet

    // Latin from the Latin font, Chinese from the fallback; the metrics are the Latin font's.
    EXPECT_TRUE(atlas.glyph(U'P').visible);
    EXPECT_TRUE(atlas.glyph(U'车').visible);
    EXPECT_GT(atlas.glyph(U'车').advance, atlas.glyph(U'i').advance);
    EXPECT_GT(atlas.ascent(), 0);
    EXPECT_GT(atlas.line_gap(), atlas.ascent());
    ASSERT_NE(atlas.texture(), nullptr);
    EXPECT_EQ(atlas.texture()->width(), 1024);
}

// The coverage of a glyph's box in the atlas, summed.
int coverage(FontAtlas& atlas, const FontAtlas::Glyph& g) {
    const Texture& t = *atlas.texture();
    const int x0 = static_cast<int>(std::lround(g.u0 * t.width()));
    const int x1 = static_cast<int>(std::lround(g.u1 * t.width()));
    const int y0 = static_cast<int>(std::lround(g.v0 * t.height()));
    const int y1 = static_cast<int>(std::lround(g.v1 * t.height()));
    int sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += t.pixels()[(static_cast<size_t>(y) * t.width() + x) * 4 + 3];
    return sum;
}

TEST(FontAtlas, GrowsInHeightAsRowsFillItKeepingTheGlyphsDrawn) {
    FontAtlas atlas;
    atlas.add_default_fonts(default_font_dir());
    const FontAtlas::Glyph first = atlas.glyph(U'P');
    ASSERT_TRUE(first.visible);
    ASSERT_NE(atlas.texture(), nullptr);
    EXPECT_EQ(atlas.texture()->width(), 1024);
    EXPECT_EQ(atlas.texture()->height(), 128);  // a label's glyphs take a row or two
    const int first_coverage = coverage(atlas, first);
    EXPECT_GT(first_coverage, 0);

    // Every character the shipped fonts have: more rows than the first height holds.
    std::vector<int> heights{128};
    for (char32_t cp = 0x21; cp < 0xFFFF; ++cp) {
        if (!atlas.has_glyph(cp) || !atlas.glyph(cp).visible) continue;
        if (atlas.texture()->height() != heights.back())
            heights.push_back(atlas.texture()->height());
    }
    ASSERT_GE(heights.size(), 2u);
    for (size_t i = 1; i < heights.size(); ++i) EXPECT_EQ(heights[i], heights[i - 1] * 2);
    EXPECT_LE(heights.back(), 1024);
    // The first glyph moved nowhere: its rows are the top of each higher atlas.
    const float shrink = 128.0f / static_cast<float>(heights.back());
    const FontAtlas::Glyph& again = atlas.glyph(U'P');
    EXPECT_FLOAT_EQ(again.v0, first.v0 * shrink);
    EXPECT_FLOAT_EQ(again.v1, first.v1 * shrink);
    EXPECT_FLOAT_EQ(again.u0, first.u0);
    EXPECT_EQ(coverage(atlas, again), first_coverage);
}

// Text laid out and never drawn makes no bitmap: glyphs get their places at once and their
// pixels when the texture is asked for, the same pixels as an atlas asked after every glyph,
// across the atlas growing.
TEST(FontAtlas, GlyphsArePaintedWhenTheTextureIsAskedForAsTheyWouldBeAtOnce) {
    FontAtlas early, late;
    early.add_default_fonts(default_font_dir());
    late.add_default_fonts(default_font_dir());
    std::vector<char32_t> text;
    for (char32_t cp = 0x21; cp < 0x250; ++cp) text.push_back(cp);
    for (char32_t cp = 0x4E00; cp < 0x5000; ++cp) text.push_back(cp);
    size_t visible = 0;
    for (char32_t cp : text) {
        const FontAtlas::Glyph g = early.glyph(cp);
        early.texture();
        const FontAtlas::Glyph& h = late.glyph(cp);
        visible += h.visible ? 1 : 0;
        EXPECT_EQ(h.visible, g.visible);
    }
    EXPECT_EQ(early.unpainted_count(), 0u);
    ASSERT_GT(visible, 300u);
    EXPECT_EQ(late.unpainted_count(), visible) << "placed, none painted";
    ASSERT_NE(late.texture(), nullptr);
    EXPECT_EQ(late.unpainted_count(), 0u);
    EXPECT_GT(late.texture()->height(), 128) << "the atlas grew on the way";
    EXPECT_EQ(late.texture()->height(), early.texture()->height());
    EXPECT_TRUE(late.texture()->pixels() == early.texture()->pixels());
    for (char32_t cp : text) {
        EXPECT_EQ(late.glyph(cp).v0, early.glyph(cp).v0);
        EXPECT_EQ(late.glyph(cp).u1, early.glyph(cp).u1);
    }
    // A glyph placed after the first painting is painted at the next ask.
    const uint64_t version = late.texture()->version();
    EXPECT_TRUE(late.glyph(U'车').visible);
    EXPECT_EQ(late.unpainted_count(), 1u);
    EXPECT_GT(late.texture()->version(), version) << "changed pixels go to the GPU again";
    EXPECT_GT(coverage(late, late.glyph(U'车')), 0);
}

TEST(FontAtlas, WithoutFontsTextKeepsEstimatedAdvances) {
    FontAtlas atlas;
    EXPECT_FALSE(atlas.glyph(U'A').visible);
    EXPECT_GT(atlas.glyph(U'A').advance, 0);
    EXPECT_GT(atlas.glyph(U'车').advance, atlas.glyph(U'A').advance);
    EXPECT_FALSE(atlas.has_glyph(U'A'));
    EXPECT_EQ(atlas.texture(), nullptr);
}

}  // namespace
}  // namespace engine
