// The 3D text's font chain: fonts are read at their first use, a file that is no font is
// skipped for the next one, and a character comes from the first font that has it.
#include <gtest/gtest.h>

#include <fstream>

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
