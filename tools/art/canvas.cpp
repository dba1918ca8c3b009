/*
 * Turns shapes given as signed distances into antialiased pixels, and text into the same kind of
 * shape. Shape functions return closures that can be combined freely; Canvas evaluates them at
 * each pixel centre, turns distance into coverage and blends the paint over what is there, so
 * later calls lie on top of earlier ones. Font builds a distance field from its glyphs and passes
 * it through the same fill. Colours stay as floats with straight alpha until save_png rounds them
 * to bytes.
 */
#include "canvas.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#include <zlib.h>

// stb's own deflate leaves the pictures about a third larger than zlib's best; the
// pictures ship with the game, so they are compressed with zlib at its highest level.
static unsigned char* zlib_compress(unsigned char* data, int length, int* out_length, int) {
    // compressBound gives the worst case, so the buffer cannot be too small; compress2 then
    // replaces size with the length really used.
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(malloc(size));
    if (!out || compress2(out, &size, data, static_cast<uLong>(length), 9) != Z_OK) {
        // Returning null makes stb's writer give up, which save_png reports as false.
        free(out);
        return nullptr;
    }
    *out_length = static_cast<int>(size);
    // The buffer comes from malloc because stb's writer takes it over and releases it with free.
    return out;
}
// Has to be defined before the implementation is included, or stb uses its own compressor.
#define STBIW_ZLIB_COMPRESS zlib_compress
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace art {

namespace {
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// A distance of -0.5 or less covers the pixel fully, 0 covers half and 0.5 or more nothing.
float coverage(float d) {
    return clamp01(0.5f - d);
}  // one-pixel antialiased edge
}  // namespace

Sdf rounded_rect(float x0, float y0, float x1, float y1, float r) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
    // A radius above half the shorter side would turn the corners inside out; 30 on a 100 by 40
    // box becomes 20.
    r = std::min({r, hx, hy});
    return [=](float x, float y) {
        // Folds the point into one quadrant and measures from the box shrunk by r. For a box
        // 0..100 by 0..40 with r 10, point (105, 20) gives qx 15 and qy -10, so the distance is 15
        // - 10 = 5.
        const float qx = std::abs(x - cx) - hx + r, qy = std::abs(y - cy) - hy + r;
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
    };
}

Sdf circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Sdf ring(float cx, float cy, float r, float t) {
    // The band is centred on r: with r 10 and t 4, a point 13 from the centre lies 1 pixel
    // outside.
    return [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - r) - t * 0.5f; };
}

Sdf capsule(float ax, float ay, float bx, float by, float r) {
    return [=](float x, float y) {
        const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
        // The nearest point on the segment, as a share of its length; clamping it gives the round
        // ends.
        const float h = clamp01((px * dx + py * dy) / (dx * dx + dy * dy));
        return std::hypot(px - dx * h, py - dy * h) - r;
    };
}

Sdf polygon(std::vector<std::pair<float, float>> pts) {
    return [pts = std::move(pts)](float x, float y) {
        float d = 1e30f;
        bool inside = false;
        // j trails i by one and starts at the last point, so the outline closes itself. An empty
        // list skips the loop and leaves a huge distance, which paints nothing.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const auto [xi, yi] = pts[i];
            const auto [xj, yj] = pts[j];
            const float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
            const float h = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
            d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
            // Comparing with > on both ends counts a corner lying on the scan line once, and it
            // rules out level edges, so yj - yi is never zero in the division.
            if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi))
                inside = !inside;
        }
        return inside ? -d : d;
    };
}

Sdf unite(Sdf a, Sdf b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Sdf subtract(Sdf a, Sdf b) {
    // Inside the result means inside a and outside b, hence the negated distance.
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Sdf grow(Sdf a, float by) {
    return [=](float x, float y) { return a(x, y) - by; };
}
Sdf offset(Sdf a, float dx, float dy) {
    // Moves the shape by (dx, dy) by sampling it at the point moved back.
    return [=](float x, float y) { return a(x - dx, y - dy); };
}

Paint solid(RGBA c) {
    return [=](float, float) { return c; };
}
Paint vgradient(float y0, float y1, RGBA top, RGBA bottom) {
    return [=](float, float y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); };
}

void Canvas::blend(int x, int y, RGBA c) {
    // The bounds test does the clipping, so shapes and other canvases may hang over the edges.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || c.a <= 0) return;
    RGBA& d = at(x, y);
    const float a = c.a + d.a * (1 - c.a);
    if (a <= 0) return;
    // Dividing by the new alpha keeps colours unmultiplied: half-opaque red on an empty pixel
    // stays full red with alpha 0.5 instead of turning dark.
    d.r = (c.r * c.a + d.r * d.a * (1 - c.a)) / a;
    d.g = (c.g * c.a + d.g * d.a * (1 - c.a)) / a;
    d.b = (c.b * c.a + d.b * d.a * (1 - c.a)) / a;
    d.a = a;
}

void Canvas::fill(const Sdf& shape, const Paint& paint, float opacity) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float cov = coverage(shape(px, py));
            if (cov <= 0) continue;
            RGBA c = paint(px, py);
            c.a *= cov * opacity;
            blend(x, y, c);
        }
}

void Canvas::shadow(const Sdf& shape, RGBA c, float softness) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const float d = shape(x + 0.5f, y + 0.5f);
            // Opacity falls across a band softness wide, centred on the edge: with softness 10 it
            // is full 5 pixels inside, half at the edge and gone 5 pixels outside. The minimum of
            // 0.5 prevents a division by zero.
            const float t = clamp01(0.5f - d / std::max(softness, 0.5f));
            if (t <= 0) continue;
            RGBA k = c;
            // Smoothstep flattens both ends of the ramp, so the shadow has no visible border.
            k.a *= t * t * (3 - 2 * t);
            blend(x, y, k);
        }
}

void Canvas::draw(const Canvas& o, int ox, int oy, float opacity) {
    for (int y = 0; y < o.h_; ++y)
        for (int x = 0; x < o.w_; ++x) {
            RGBA c = o.at(x, y);
            c.a *= opacity;
            blend(ox + x, oy + y, c);
        }
}

bool Canvas::save_png(const std::string& path) const {
    std::vector<unsigned char> bytes(static_cast<size_t>(w_ * h_ * 4));
    for (size_t i = 0; i < px_.size(); ++i) {
        // Clamped first because a channel outside 0..1 would not fit a byte; 0.5 becomes 128.
        bytes[i * 4 + 0] = static_cast<unsigned char>(std::lround(clamp01(px_[i].r) * 255));
        bytes[i * 4 + 1] = static_cast<unsigned char>(std::lround(clamp01(px_[i].g) * 255));
        bytes[i * 4 + 2] = static_cast<unsigned char>(std::lround(clamp01(px_[i].b) * 255));
        bytes[i * 4 + 3] = static_cast<unsigned char>(std::lround(clamp01(px_[i].a) * 255));
    }
    return stbi_write_png(path.c_str(), w_, h_, 4, bytes.data(), w_ * 4) != 0;
}

std::vector<unsigned> utf8_decode(const std::string& s) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned cp = c;
        size_t n = 1;
        // The lead byte tells the length and holds the top bits; each following byte adds six. C3
        // A9 gives 3, then 3 * 64 + 41 = 233, the letter é.
        if (c >= 0xF0)
            cp = c & 0x07, n = 4;
        else if (c >= 0xE0)
            cp = c & 0x0F, n = 3;
        else if (c >= 0xC0)
            cp = c & 0x1F, n = 2;
        // The second test keeps a character cut off at the end of the string from reading past it.
        for (size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

Font::Font(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    data_.assign(std::istreambuf_iterator<char>(in), {});
    info_.resize(sizeof(stbtt_fontinfo));
    auto* info = reinterpret_cast<stbtt_fontinfo*>(info_.data());
    // stb keeps a pointer into data_, so those bytes must stay in place while the font is used.
    // Clearing them on failure is what makes ok() false.
    if (!stbtt_InitFont(info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0)))
        data_.clear();
}

bool Font::has_glyph(unsigned cp) const {
    return ok() && stbtt_FindGlyphIndex(reinterpret_cast<const stbtt_fontinfo*>(info_.data()),
                                        static_cast<int>(cp)) != 0;
}

float Font::measure(const std::string& utf8, float size, float spacing) const {
    if (!ok()) return 0;
    const auto* info = reinterpret_cast<const stbtt_fontinfo*>(info_.data());
    const float scale = stbtt_ScaleForMappingEmToPixels(info, size);
    float w = 0;
    for (unsigned cp : utf8_decode(utf8)) {
        int adv, lsb;
        stbtt_GetCodepointHMetrics(info, static_cast<int>(cp), &adv, &lsb);
        w += adv * scale + spacing;
    }
    // Spacing belongs between characters, so the one added after the last is taken off again.
    return w - spacing;
}

void Font::draw(Canvas& c, const std::string& utf8, float x, float y, const TextStyle& s) const {
    if (!ok()) return;
    const auto* info = reinterpret_cast<const stbtt_fontinfo*>(info_.data());
    const float scale = stbtt_ScaleForMappingEmToPixels(info, s.size);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
    const float baseline = y + ascent * scale;
    const float top = y, bottom = baseline;
    // Each glyph's field needs enough margin to hold the outline; beyond its bitmap nothing is
    // drawn. An outline of 6 with a shadow offset of -3 gives 13.
    const int pad = static_cast<int>(s.outline_width + std::abs(s.shadow_dy) + 4);
    // One distance field for the whole line keeps outlines of neighbouring glyphs merged.
    struct Glyph {
        std::vector<unsigned char> sdf;
        int w, h, x, y;
    };
    std::vector<Glyph> glyphs;
    float pen = x;
    for (unsigned cp : utf8_decode(utf8)) {
        int adv, lsb;
        stbtt_GetCodepointHMetrics(info, static_cast<int>(cp), &adv, &lsb);
        int gw = 0, gh = 0, xo = 0, yo = 0;
        // onedge 128, 4 units of value per pixel: distances up to 32 pixels either side.
        unsigned char* bmp = stbtt_GetCodepointSDF(info, scale, static_cast<int>(cp), pad, 128,
                                                   4.0f, &gw, &gh, &xo, &yo);
        // Characters without an outline, such as a space, have no bitmap and only move the pen.
        if (bmp) {
            // Bitmaps sit on whole pixels, but the pen keeps its fraction, so rounding errors do
            // not add up along the line.
            glyphs.push_back({std::vector<unsigned char>(bmp, bmp + gw * gh), gw, gh,
                              static_cast<int>(std::lround(pen)) + xo,
                              static_cast<int>(std::lround(baseline)) + yo});
            stbtt_FreeSDF(bmp, nullptr);
        }
        pen += adv * scale + s.letter_spacing;
    }
    auto dist = [&](float px, float py) {
        float best = 1e9f;
        for (auto& g : glyphs) {
            const int gx = static_cast<int>(px) - g.x, gy = static_cast<int>(py) - g.y;
            if (gx < 0 || gy < 0 || gx >= g.w || gy >= g.h) continue;
            // Undoes the encoding: 128 is the edge, 132 is 1 pixel inside and 88 is 10 pixels
            // outside. The smallest value over all glyphs joins them into one shape.
            best = std::min(best, (128.0f - g.sdf[static_cast<size_t>(gy * g.w + gx)]) / 4.0f);
        }
        return best;
    };
    // Painted from back to front. The shadow is widened by the outline so that it matches the
    // outlined text, and the outline is a solid larger shape that the fill then covers.
    if (s.shadow.a > 0)
        c.fill([&](float px, float py) { return dist(px, py - s.shadow_dy) - s.outline_width; },
               s.shadow);
    if (s.outline.a > 0 && s.outline_width > 0)
        c.fill([&](float px, float py) { return dist(px, py) - s.outline_width; }, s.outline);
    // The gradient starts a quarter of the way from the top to the baseline; with an ascent of 40
    // pixels it runs from y + 10 to y + 40, and descenders keep the bottom colour.
    c.fill(dist, vgradient(top + (bottom - top) * 0.25f, bottom, s.fill, s.fill_bottom));
}

}  // namespace art
