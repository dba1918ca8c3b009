// Rich-text parsing, font runs for mixed Latin and Chinese text, line layout and label
// placement inside its rect.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// The 30, white and non-bold values in the rich-text table below are this style coming through
// unchanged, and lay() feeds the same style to the layout tests. Changing a field here means
// changing those expected values too.
const TextStyle kBase{30, Color::white(), false};

// Each expected span is held as plain fields, so a mismatch is reported for the text, size, colour
// or boldness alone.
struct SpanWant {
    std::string text;
    float size;
    Color color;
    bool bold;
};

TEST(RichText, TagsSplitTheTextIntoStyledSpans) {
    // Channels run from 0 to 1, so the hex pair FF becomes 1 and 00 becomes 0. Red serves both
    // #FF0000 and the named colour, which must parse to the same value.
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, white = Color::white();
    struct Case {
        const char* text;
        bool rich;
        std::vector<SpanWant> want;
    };
    const Case cases[] = {
        {"plain", true, {{"plain", 30, white, false}}},
        {"a<b>b</b>c",
         true,
         {{"a", 30, white, false}, {"b", 30, white, true}, {"c", 30, white, false}}},
        {"<size=48>Big</size> small",
         true,
         {{"Big", 48, white, false}, {" small", 30, white, false}}},
        {"<color=#FF0000>red</color>", true, {{"red", 30, red, false}}},
        {"<color=\"#00FF00\">q</color>", true, {{"q", 30, green, false}}},
        {"<color=red>x</color>", true, {{"x", 30, red, false}}},
        // Nested tags: the inner one ends first and the outer style comes back.
        {"<b><color=#00FF00>g</color>b</b>",
         true,
         {{"g", 30, green, true}, {"b", 30, white, true}}},
        // Unknown and malformed tags stay as text.
        {"<i>x</i>", true, {{"<i>x</i>", 30, white, false}}},
        {"<size=abc>x", true, {{"<size=abc>x", 30, white, false}}},
        {"<size=-4>x", true, {{"<size=-4>x", 30, white, false}}},
        {"<color=#GG0000>x", true, {{"<color=#GG0000>x", 30, white, false}}},
        {"1 < 2", true, {{"1 < 2", 30, white, false}}},
        // A stray closing tag is dropped without popping the label's own style.
        {"</b>x", true, {{"x", 30, white, false}}},
        // With rich text off, tags are plain characters.
        {"<b>x</b>", false, {{"<b>x</b>", 30, white, false}}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto spans = parse_rich_text(c.text, kBase, c.rich);
        // This has to stop the test, because the loop below indexes both lists by the same i and
        // would run past the end of the shorter one. The empty text expects no spans at all, not
        // one empty span.
        ASSERT_EQ(spans.size(), c.want.size());
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].text, c.want[i].text);
            EXPECT_FLOAT_EQ(spans[i].style.size, c.want[i].size);
            EXPECT_EQ(spans[i].style.color, c.want[i].color);
            EXPECT_EQ(spans[i].style.bold, c.want[i].bold);
        }
    }
}

// Tests that need the fonts copied into the build; skipped where they are missing.
class Fonts : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so the tests of this class can use
        // the fonts without asking again.
        if (!fonts.available()) GTEST_SKIP() << "fonts not in the build";
    }
    // A wrap of 0 means no width limit, where only a newline starts a new line. Tags in the text
    // are honoured with the settings' default, which the size and bold checks further down rely
    // on.
    TextLayout lay(std::string_view text, float wrap = 0,
                   HorizontalAlign align = HorizontalAlign::Left) {
        TextLayoutSettings s;
        s.style = kBase;
        s.wrap_width = wrap;
        s.align = align;
        return layout_text(fonts, text, s);
    }
    FontLibrary fonts;
};

// The caller picks the face for Latin text and the Chinese face steps in where needed. Blanks and
// digits stay with the Latin face, so "第 3 关" gives three runs with " 3 " in the middle, while the
// full-width comma stays in the Chinese run. A newline does not split a run.
TEST_F(Fonts, MixedTextIsSplitIntoRunsByTheFontThatHasTheGlyphs) {
    struct Run {
        std::string text;
        FontFace face;
    };
    struct Case {
        const char* text;
        FontFace latin;
        std::vector<Run> want;
    };
    const Case cases[] = {
        {"Hello", FontFace::Regular, {{"Hello", FontFace::Regular}}},
        {"第 3 关",
         FontFace::Regular,
         {{"第", FontFace::Cjk}, {" 3 ", FontFace::Regular}, {"关", FontFace::Cjk}}},
        {"Level 关卡!",
         FontFace::Bold,
         {{"Level ", FontFace::Bold}, {"关卡", FontFace::Cjk}, {"!", FontFace::Bold}}},
        {"继续，好的", FontFace::Regular, {{"继续，好的", FontFace::Cjk}}},
        {"a\nb", FontFace::Regular, {{"a\nb", FontFace::Regular}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto runs = fonts.split_runs(c.text, c.latin);
        ASSERT_EQ(runs.size(), c.want.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.want[i].text);
            EXPECT_EQ(runs[i].face, c.want[i].face);
        }
    }
    // Invalid UTF-8 neither crashes nor swallows the text after it.
    const auto runs = fonts.split_runs(
        "a\xff"
        "b");
    // The literal above is in two parts because a hex escape takes every hex digit after it, so
    // the b would have become part of the escape. What takes the place of the bad byte is left
    // open; only the b after it must survive.
    std::string all;
    for (const TextRun& r : runs) all += r.text;
    EXPECT_NE(all.find('b'), std::string::npos);
}

TEST_F(Fonts, ChineseIsDrawnWithTheFallbackFontAndHasRealGlyphs) {
    const TextLayout l = lay("Go 出发");
    ASSERT_EQ(l.pieces.size(), 3u);  // each Chinese character is its own piece (a break point)
    EXPECT_EQ(l.pieces[0].face, FontFace::Regular);
    EXPECT_EQ(l.pieces[1].face, FontFace::Cjk);
    EXPECT_EQ(l.pieces[2].face, FontFace::Cjk);
    // The blank belongs to no piece, so it shows only as a gap, hence strictly greater. The two
    // Chinese pieces have no blank between them and may touch, with half a pixel allowed for
    // rounding.
    EXPECT_GT(l.pieces[1].x, l.pieces[0].x + l.pieces[0].width);  // the space between
    EXPECT_GE(l.pieces[2].x, l.pieces[1].x + l.pieces[1].width - 0.5f);
    TexturePtr tex = render_text(fonts, l);
    ASSERT_TRUE(tex);
    // The Chinese half carries ink, and the two characters are not one box each (a box
    // would cover most of its cell).
    int inked = 0, cells = 0;
    // Scans the full height from the left edge of the first Chinese piece to the right edge of the
    // texture, so the ink of "Go" does not count.
    for (int y = 0; y < tex->height(); ++y)
        for (int x = static_cast<int>(l.pieces[1].x); x < tex->width(); ++x) {
            ++cells;
            // Pixels are four bytes each with alpha last. In a texture 100 wide, x 5 on row 2 is
            // pixel 205, whose alpha is byte 205 * 4 + 3 = 823. The comparison adds 1 for a pixel
            // more than about half opaque.
            inked += tex->pixels()[(static_cast<size_t>(y) * tex->width() + x) * 4 + 3] > 128;
        }
    // Loose bounds keep the check independent of exact glyph shapes: of 2000 pixels, more than 100
    // and fewer than 1000 must be inked. Blank output fails the first bound and solid boxes fail
    // the second.
    EXPECT_GT(inked, cells / 20);
    EXPECT_LT(inked, cells / 2);
}

TEST_F(Fonts, WrappingBreaksAtSpacesAndBetweenChineseCharacters) {
    struct Case {
        const char* text;
        float wrap;
        // A lower bound, since the exact number of lines depends on the widths of the glyphs.
        int min_lines;
    };
    const Case cases[] = {
        {"Park the car in the marked space", 200, 3},
        {"把车停进标记的车位里面就过关了", 200, 3},
        {"Short", 200, 1},
        {"One\nTwo", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextLayout l = lay(c.text, c.wrap);
        EXPECT_GE(l.lines, c.min_lines);
        if (c.wrap > 0) {
            EXPECT_LE(l.width, c.wrap);
        }
        for (const TextPiece& p : l.pieces) {
            if (c.wrap > 0) {
                EXPECT_LE(p.x + p.width, c.wrap + 0.5f) << p.text;
            }
            EXPECT_EQ(p.text.find(' '), std::string::npos) << "no blank is drawn: " << p.text;
        }
    }
    // A single word longer than the line still shows, alone on its line.
    const TextLayout l = lay("Supercalifragilistic", 40);
    // The word is neither cut nor pushed below an empty first line. It may stick out past 40, so
    // no width is checked here.
    EXPECT_EQ(l.lines, 1);
    EXPECT_EQ(l.pieces.size(), 1u);
}

TEST_F(Fonts, LinesAlignWithinTheBlockAndLargerTagsMakeTallerLines) {
    struct Case {
        HorizontalAlign align;
        float want_offset_fraction;  // of the width the short line leaves free
    };
    const Case cases[] = {
        {HorizontalAlign::Left, 0}, {HorizontalAlign::Center, 0.5f}, {HorizontalAlign::Right, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        // With no wrap width the newline is the only break, so the block is as wide as its longer
        // first line.
        const TextLayout l = lay("A much longer first line\nshort", 0, c.align);
        ASSERT_EQ(l.lines, 2);
        const TextPiece& last = l.pieces.back();
        ASSERT_EQ(last.text, "short");
        // If the block is 300 wide and "short" is 80, 220 is free: x is 0 for left, 110 for centre
        // and 220 for right.
        EXPECT_NEAR(last.x, (l.width - last.width) * c.want_offset_fraction, 1.0f);
    }
    const TextLayout plain = lay("A");
    const TextLayout big = lay("<size=60>A</size>");
    // Size 60 is twice the base size of 30; asking for only 1.6 times leaves room for rounding in
    // the line metrics.
    EXPECT_GT(big.height, plain.height * 1.6f);
    EXPECT_EQ(big.pieces[0].pixel_size, 60);
    // The bold tag switches Latin text to the bold face and Chinese to synthetic bold.
    const TextLayout bold = lay("<b>A 中</b>");
    ASSERT_EQ(bold.pieces.size(), 2u);
    EXPECT_EQ(bold.pieces[0].face, FontFace::Bold);
    EXPECT_EQ(bold.pieces[1].face, FontFace::Cjk);
    EXPECT_TRUE(bold.pieces[1].bold);
}

// Labels take their fonts from the UI system, not from the Fonts class above, so each of these
// tests checks for them itself.
class Label : public UiFixture {};

TEST_F(Label, TheTextBlockSitsInItsRectByAlignment) {
    if (!ui->fonts().available()) GTEST_SKIP() << "fonts not in the build";
    // The rect is centred on the origin with y pointing up, so its edges are at -200 and 200
    // across and at -100 and 100 upwards.
    Node& n = rect_node(*root, "Label", {400, 200});
    Text& t = n.add_component<Text>();
    t.text = "Hi";
    struct Case {
        TextAnchor anchor;
        int col, row;  // 0 left/top, 1 centre, 2 right/bottom
    };
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 0},    {TextAnchor::UpperRight, 2, 0},
        {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::LowerLeft, 0, 2},
        {TextAnchor::LowerRight, 2, 2},   {TextAnchor::MiddleLeft, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        t.alignment = c.anchor;
        UiMesh mesh;
        t.populate(mesh);
        // The whole text is one textured quad, whatever its number of letters.
        ASSERT_EQ(mesh.vertices.size(), 4u);
        // The bounds start inside out, so the first vertex replaces both.
        Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (const UiMeshVertex& v : mesh.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        // The expected point is the lower left corner of the text block. For a block 60 wide and
        // 40 high, x is -200, -30 or 140 from left to right, and y is 60, -20 or -100 from top to
        // bottom.
        const float want_x = c.col == 0   ? -200
                             : c.col == 2 ? 200 - (hi.x - lo.x)
                                          : -(hi.x - lo.x) / 2;
        const float want_y = c.row == 0   ? 100 - (hi.y - lo.y)
                             : c.row == 2 ? -100
                                          : -(hi.y - lo.y) / 2;
        EXPECT_NEAR(lo.x, want_x, 1.0f);
        EXPECT_NEAR(lo.y, want_y, 1.0f);
    }
}

TEST_F(Label, BestFitShrinksTheFontUntilTheTextFits) {
    if (!ui->fonts().available()) GTEST_SKIP() << "fonts not in the build";
    Node& n = rect_node(*root, "Label", {200, 50});
    Text& t = n.add_component<Text>();
    t.text = "A rather long title";
    t.font_size = 40;
    // Without wrapping the title cannot fold onto a second line, so only a smaller font can bring
    // it within 200 units.
    t.wrap = false;
    t.best_fit = true;
    t.min_size = 12;
    UiMesh mesh;
    t.populate(mesh);
    EXPECT_LT(t.used_font_size(), 40);
    EXPECT_GE(t.used_font_size(), 12);
    ASSERT_EQ(mesh.vertices.size(), 4u);
    const float width = mesh.vertices[2].position.x - mesh.vertices[0].position.x;
    EXPECT_LE(width, 200 + 2);
    // Preferred sizes come from the text at its own font size.
    EXPECT_GT(t.preferred_width(), 200);
}

TEST_F(Label, LabelsAreDrawnOnWholeScreenPixels) {
    if (!ui->fonts().available()) GTEST_SKIP() << "fonts not in the build";
    UiDrawQueue& q = *world.service<UiDrawQueue>();
    // One canvas unit is one pixel on this screen, so these positions and the odd rect size put
    // edges between pixels: at x -13.3 the left edge is 360 - 13.3 - 150.5 = 196.2. The shadow's
    // offset is fractional too and must also land on whole pixels.
    for (Vec2 pos : {Vec2{0.5f, 0.25f}, Vec2{-13.3f, 7.7f}, Vec2{101, -0.5f}}) {
        SCOPED_TRACE(testing::Message() << pos.x << "," << pos.y);
        Node& n = rect_node(*root, "Label", {301, 77}, pos);
        Text& t = n.add_component<Text>();
        t.text = "Sharp 清晰";
        n.add_component<Shadow>().distance = {0.3f, -2.6f};
        q.items.clear();
        ui->layout();
        ui->build_draw_items(q);
        ASSERT_EQ(q.items.size(), 2u);  // the shadow, then the text
        for (const UiDrawItem& item : q.items)
            for (const UiVertex& v : item.vertices) {
                const Vec3 s = camera->world_to_screen_point(v.position);
                EXPECT_NEAR(s.x, std::round(s.x), 1e-2);
                EXPECT_NEAR(s.y, std::round(s.y), 1e-2);
            }
        // The label has to go before the next position is tried, or its items would be counted
        // again.
        n.destroy();
    }
}

}  // namespace
}  // namespace ui_test
