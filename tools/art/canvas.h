#pragma once
// A small antialiased raster canvas for the game's generated art: shapes are signed
// distance functions filled with a colour or a vertical gradient, composited with
// "over"; text comes from TrueType fonts through stb_truetype.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;
};

inline RGBA hex(unsigned v, float a = 1) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}
inline RGBA mix(RGBA x, RGBA y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

// Signed distance in pixels: negative inside.
using Sdf = std::function<float(float x, float y)>;
// Colour at a pixel (for gradients); `t` runs 0 at the shape's top to 1 at its bottom.
using Paint = std::function<RGBA(float x, float y)>;

Sdf rounded_rect(float x0, float y0, float x1, float y1, float radius);
Sdf circle(float cx, float cy, float r);
Sdf ring(float cx, float cy, float r, float thickness);
// A convex or concave polygon (even-odd inside test).
Sdf polygon(std::vector<std::pair<float, float>> points);
Sdf capsule(float ax, float ay, float bx, float by, float r);
Sdf unite(Sdf a, Sdf b);
Sdf subtract(Sdf a, Sdf b);
Sdf grow(Sdf a, float by);
Sdf offset(Sdf a, float dx, float dy);

Paint solid(RGBA c);
Paint vgradient(float y0, float y1, RGBA top, RGBA bottom);

class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h)) {}
    int width() const { return w_; }
    int height() const { return h_; }
    void fill(const Sdf& shape, const Paint& paint, float opacity = 1);
    void fill(const Sdf& shape, RGBA c) { fill(shape, solid(c)); }
    // A soft shadow: the shape blurred by `softness` pixels.
    void shadow(const Sdf& shape, RGBA c, float softness);
    // Composites another canvas at (x, y).
    void draw(const Canvas& other, int x, int y, float opacity = 1);
    // Alpha of a pixel (for text masks).
    const RGBA& at(int x, int y) const { return px_[static_cast<size_t>(y * w_ + x)]; }
    RGBA& at(int x, int y) { return px_[static_cast<size_t>(y * w_ + x)]; }
    bool save_png(const std::string& path) const;

  private:
    void blend(int x, int y, RGBA c);
    int w_, h_;
    std::vector<RGBA> px_;
};

// Text drawn as a distance field so it can take an outline and a shadow.
struct TextStyle {
    float size = 64;  // pixel height of the font's em
    RGBA fill = hex(0xFFFFFF);
    RGBA fill_bottom = hex(0xFFFFFF);  // vertical gradient over the glyphs
    RGBA outline = hex(0x000000, 0);
    float outline_width = 0;  // pixels
    RGBA shadow = hex(0x000000, 0);
    float shadow_dy = 0;
    float letter_spacing = 0;
};

class Font {
  public:
    explicit Font(const std::string& path);
    bool ok() const { return !data_.empty(); }
    bool has_glyph(unsigned codepoint) const;
    // Width of `utf8` at `size` pixels.
    float measure(const std::string& utf8, float size, float letter_spacing = 0) const;
    // Draws `utf8` with its baseline-box top-left at (x, y).
    void draw(Canvas& c, const std::string& utf8, float x, float y, const TextStyle& s) const;

  private:
    std::vector<unsigned char> data_;
    std::vector<unsigned char> info_;  // stbtt_fontinfo storage
};

std::vector<unsigned> utf8_decode(const std::string& s);

}  // namespace art
