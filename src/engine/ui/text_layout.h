#pragma once
// Text shaping for labels over SDL2_ttf: fonts by face and pixel size, the rich-text tags
// <b>, <size=N> and <color=#RRGGBB> (also <color=name>), runs split by which font has each
// glyph (SDL2_ttf has no fallback: Latin text uses Comfortaa, everything Comfortaa lacks,
// Chinese above all, uses Droid Sans Fallback), greedy word wrapping (every CJK character
// may break), and rendering a laid-out text into one RGBA texture.
//
// Measures are pixels at the size the text is rasterised; callers divide by their scale.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

enum class FontFace { Regular = 0, Bold = 1, Cjk = 2 };

// A stretch of text drawn with one font.
struct TextRun {
    std::string text;  // UTF-8
    FontFace face = FontFace::Regular;
};

class FontLibrary {
  public:
    // `font_dir` holds Comfortaa-Regular.ttf, Comfortaa-Bold.ttf, DroidSansFallbackSubset.ttf,
    // each opened at its first use.
    explicit FontLibrary(std::string font_dir = default_font_dir());
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The fonts shipped with the content (engine::default_font_dir: assets/Fonts).
    static std::string default_font_dir();
    // False when SDL2_ttf could not start or a font file is missing (an error was logged).
    bool available() const { return ok_; }

    // The font of a face at a pixel size (bold: synthesised for the CJK face). nullptr when
    // unavailable. Owned by the library.
    TTF_Font* font(FontFace face, int pixel_size, bool bold = false);
    bool has_glyph(FontFace face, char32_t codepoint);
    // Splits `utf8` into runs: characters the Latin face (`latin`: Regular or Bold) has go
    // to it, the others to the CJK face.
    std::vector<TextRun> split_runs(std::string_view utf8, FontFace latin = FontFace::Regular);

  private:
    std::string dir_;
    bool ok_ = false;
    bool ttf_inited_ = false;
    bool open_failure_logged_ = false;
    std::map<std::tuple<int, int, bool>, TTF_Font*> fonts_;
};

struct TextStyle {
    float size = 32;  // canvas units
    Color color = Color::white();
    bool bold = false;
};

struct StyledSpan {
    std::string text;
    TextStyle style;
};

// Splits a text at its rich-text tags. Unknown or malformed tags stay as plain text.
std::vector<StyledSpan> parse_rich_text(std::string_view text, const TextStyle& base, bool rich);

enum class HorizontalAlign { Left = 0, Center = 1, Right = 2 };

struct TextLayoutSettings {
    TextStyle style;  // the label's own style
    bool rich = true;
    float wrap_width = 0;    // pixels; 0 or less: no wrapping
    float line_spacing = 1;  // multiple of the line height
    HorizontalAlign align = HorizontalAlign::Center;
    float scale = 1;  // pixels per canvas unit for font sizes
};

struct TextPiece {
    std::string text;
    FontFace face = FontFace::Regular;
    int pixel_size = 0;
    bool bold = false;
    Color color;
    float x = 0, y = 0;  // top-left in pixels inside the laid-out block (y down)
    float width = 0;
};

struct TextLayout {
    std::vector<TextPiece> pieces;
    float width = 0, height = 0;  // pixels
    int lines = 0;
};

TextLayout layout_text(FontLibrary& fonts, std::string_view text, const TextLayoutSettings& s);
// Rasterises a layout into a texture of its size (nullptr for an empty layout).
TexturePtr render_text(FontLibrary& fonts, const TextLayout& layout);

}  // namespace engine
