#pragma once
// Glyphs for 3D text, rasterised with stb_truetype into one texture on demand. Fonts are
// tried in the order added (a rounded Latin font, then a CJK fallback), so a character
// missing from the first comes from the next. A font file is read when a glyph is first
// looked up in it (Latin text never reads the CJK font), and the atlas texture is made with
// the first glyph that has pixels. A glyph gets its place in the atlas (and its metrics) at
// its first look-up, and its pixels only when the atlas texture is asked for (to be drawn):
// text laid out in a world that is not drawn makes no bitmap. The atlas is a world service
// owned by the renderer; without font files, text still has its layout from estimated
// advances.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

class FontAtlas {
  public:
    FontAtlas();
    ~FontAtlas();
    // Adds a TrueType file to the fallback chain; it is read at its first use. False
    // (logged) when there is no such file; a file that turns out not to be a font is logged
    // then and skipped.
    bool add_font_file(const std::string& path);
    // Adds the fonts found in `dir` (Comfortaa-Bold.ttf, DroidSansFallbackSubset.ttf).
    void add_default_fonts(const std::string& dir);
    bool has_fonts() const { return !fonts_.empty(); }
    // Whether a font of the chain has the character (reads the fonts it needs to ask).
    bool has_glyph(char32_t codepoint);

    // Pixel height of one line at which glyphs are rasterised.
    static constexpr float kBakeSize = 48;

    // Metrics in bake pixels: x right, y up from the baseline.
    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad around the baseline origin
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // in the atlas (v = 0 at the top)
        float advance = 0;
        bool visible = false;  // has pixels (space has none)
    };
    // The glyph of a code point, rasterised on first use; an estimate without fonts.
    const Glyph& glyph(char32_t codepoint);
    // Of the first font that reads (estimates without one).
    float ascent();    // bake pixels above the baseline
    float line_gap();  // baseline to baseline
    // White RGB with coverage in alpha, 1024 wide and as high as its rows need (a new,
    // higher texture when they outgrow it, up to 1024; glyphs' v follow); takes no more
    // glyphs once full (logged once). The glyphs placed since the last call are rasterised
    // into it now. Null until a glyph with pixels was placed.
    const TexturePtr& texture();
    // Glyphs placed and not rasterised yet (tests).
    size_t unpainted_count() const { return unpainted_.size(); }

  private:
    struct Font;
    // The font, read now if it was not yet; null when it does not read.
    Font* loaded(Font& f);
    // A glyph's place in the atlas, waiting for its pixels.
    struct Unpainted {
        const Font* font;
        int index, x, y, w, h;
    };
    // Makes the atlas higher than `rows` pixels (its first or a higher size, the glyphs' v
    // following); false when it cannot grow that far. The texture follows in texture().
    bool make_room(int rows);
    void read_metrics();
    bool metrics_read_ = false;
    std::vector<std::unique_ptr<Font>> fonts_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    TexturePtr texture_;
    int height_ = 0;  // of the atlas; the texture's once texture() made it
    std::vector<Unpainted> unpainted_;
    int pen_x_ = 1, pen_y_ = 1, row_height_ = 0;
    bool full_logged_ = false;
    float ascent_ = kBakeSize * 0.8f, line_height_ = kBakeSize;
};

// The fonts shipped with the content (assets/Fonts of the source tree): what tests and
// tools use; the program passes the Fonts folder of its own assets.
std::string default_font_dir();

// Decodes UTF-8; invalid bytes become U+FFFD.
std::u32string decode_utf8(std::string_view text);

}  // namespace engine
