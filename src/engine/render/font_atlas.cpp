/*
 * Looks characters up along a chain of fonts and packs their bitmaps into one atlas, row by row
 * from the top. glyph() only measures, reserves a rectangle and queues it; texture() later creates
 * or enlarges the texture and rasterises the queue. Both work from height_, which may run ahead of
 * the real texture between the two calls. Failed reads and missing characters are remembered too,
 * so neither is retried on each look-up.
 */
#include "engine/render/font_atlas.h"

#include <stb_truetype.h>

#include <cmath>
#include <filesystem>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace engine {

namespace {
// The atlas is this wide and starts this high, doubling its height as rows fill it up to
// its width: the few labels of a level take a few rows, not a whole square (4 MB).
constexpr int kAtlasWidth = 1024;
constexpr int kAtlasFirstHeight = 128;
}  // namespace

// stb_truetype keeps a pointer to the file data in `info`, so `bytes` must stay in place and
// unchanged while the font is in use. Queued glyphs also point to their Font, which is why each
// one is held by a unique_ptr: growing fonts_ does not move it.
struct FontAtlas::Font {
    std::string path;
    bool tried = false;  // read (or found unreadable) already
    bool ok = false;
    std::string bytes;
    stbtt_fontinfo info{};
    float scale = 1;
};

std::string default_font_dir() {
    return std::string(PP_SOURCE_DIR) + "/assets/Fonts";
}

FontAtlas::FontAtlas() = default;

FontAtlas::~FontAtlas() = default;

bool FontAtlas::add_font_file(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        log_warning("Font '" + path + "' cannot be read");
        return false;
    }
    auto f = std::make_unique<Font>();
    f->path = path;
    fonts_.push_back(std::move(f));
    // References returned by glyph() end here.
    glyphs_.clear();  // estimates made before may now have real glyphs
    metrics_read_ = false;
    return true;
}

FontAtlas::Font* FontAtlas::loaded(Font& f) {
    if (f.tried) return f.ok ? &f : nullptr;
    // Set before reading, so a font that fails is logged once and skipped from then on.
    f.tried = true;
    auto bytes = read_file(f.path);
    if (!bytes) {
        log_warning("Font '" + f.path + "' cannot be read");
        return nullptr;
    }
    f.bytes = std::move(*bytes);
    auto* data = reinterpret_cast<const unsigned char*>(f.bytes.data());
    // A font collection holds several fonts and the first is used; a negative offset means the
    // data is not a font.
    int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&f.info, data, offset)) {
        log_warning("Font '" + f.path + "' is not a TrueType font");
        f.bytes.clear();
        return nullptr;
    }
    f.scale = stbtt_ScaleForPixelHeight(&f.info, kBakeSize);
    f.ok = true;
    return &f;
}

void FontAtlas::read_metrics() {
    if (metrics_read_) return;
    metrics_read_ = true;
    for (const auto& f : fonts_) {
        if (!loaded(*f)) continue;
        int asc = 0, desc = 0, gap = 0;
        stbtt_GetFontVMetrics(&f->info, &asc, &desc, &gap);
        ascent_ = asc * f->scale;
        // The descent is negative, below the baseline, so subtracting it adds to the height. With
        // ascent 800, descent -200, no gap and scale 0.048, the ascent is 38.4 and the line height
        // 48.
        line_height_ = (asc - desc + gap) * f->scale;
        return;
    }
}

float FontAtlas::ascent() {
    read_metrics();
    return ascent_;
}

float FontAtlas::line_gap() {
    read_metrics();
    return line_height_;
}

void FontAtlas::add_default_fonts(const std::string& dir) {
    for (const char* name : {"Comfortaa-Bold.ttf", "DroidSansFallbackSubset.ttf"})
        add_font_file(dir + "/" + name);
}

bool FontAtlas::has_glyph(char32_t cp) {
    // Glyph index 0 is the font's "missing" glyph, so it counts as not found.
    for (const auto& f : fonts_)
        if (loaded(*f) && stbtt_FindGlyphIndex(&f->info, static_cast<int>(cp)) != 0) return true;
    return false;
}

// For 300 rows a height of 128 doubles to 256 and then 512. A glyph edge at row 64 keeps its row
// while its v goes from 0.5 to 0.125. Doubling stops at 1024, so 1024 rows or more are refused and
// the present height is left alone.
bool FontAtlas::make_room(int rows) {
    if (height_ > 0 && rows < height_) return true;
    int height = height_ > 0 ? height_ : kAtlasFirstHeight;
    while (rows >= height && height < kAtlasWidth) height *= 2;
    if (rows >= height) return false;
    if (height_ > 0) {
        // Texts build their meshes from the glyphs each frame, so they follow at once.
        const float shrink = static_cast<float>(height_) / static_cast<float>(height);
        for (auto& [cp, g] : glyphs_) {
            g.v0 *= shrink;
            g.v1 *= shrink;
        }
    }
    height_ = height;
    return true;
}

const TexturePtr& FontAtlas::texture() {
    if (height_ == 0 || (unpainted_.empty() && texture_ && texture_->height() == height_))
        return texture_;
    if (!texture_ || texture_->height() != height_) {
        // White with no coverage; the rows drawn so far are kept at the top.
        std::vector<uint8_t> px(static_cast<size_t>(kAtlasWidth) * height_ * 4, 0);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255;
        if (texture_) {
            const std::vector<uint8_t>& old = texture_->pixels();
            // The width never changes and rows are stored from the top, so the old pixels are
            // exactly the start of the new buffer.
            std::copy(old.begin(), old.end(), px.begin());
        }
        texture_ = std::make_shared<Texture>(kAtlasWidth, height_, std::move(px));
        texture_->set_name("FontAtlas");
    }
    auto& px = texture_->mutable_pixels();
    std::vector<unsigned char> cov;
    for (const Unpainted& u : unpainted_) {
        // Glyphs are drawn into a buffer of their own size, then only the alpha bytes are copied
        // to their place, leaving the RGB white.
        cov.assign(static_cast<size_t>(u.w) * u.h, 0);
        stbtt_MakeGlyphBitmap(&u.font->info, cov.data(), u.w, u.h, u.w, u.font->scale,
                              u.font->scale, u.index);
        for (int y = 0; y < u.h; ++y)
            for (int x = 0; x < u.w; ++x)
                px[(static_cast<size_t>(u.y + y) * kAtlasWidth + u.x + x) * 4 + 3] =
                    cov[static_cast<size_t>(y) * u.w + x];
    }
    unpainted_.clear();
    return texture_;
}

// The reference stays good while other glyphs are added, as unordered_map does not move its
// elements. make_room() rewrites v in the stored glyphs, so a copy kept from before the atlas grew
// has outdated coordinates.
const FontAtlas::Glyph& FontAtlas::glyph(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    read_metrics();
    Glyph g;
    const Font* font = nullptr;
    int index = 0;
    for (const auto& f : fonts_)
        if (loaded(*f) && (index = stbtt_FindGlyphIndex(&f->info, static_cast<int>(cp))) != 0) {
            font = f.get();
            break;
        }
    if (!font) {
        // No font has it (or there are no fonts): an estimated advance keeps layout sane.
        bool wide = cp >= 0x2E80;
        // At bake size 48 this gives a space 14.4, characters from U+2E80 up 48 and others 26.4
        // pixels.
        g.advance = kBakeSize * (cp == U' ' ? 0.3f : wide ? 1.0f : 0.55f);
        return glyphs_[cp] = g;
    }
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&font->info, index, &adv, &lsb);
    g.advance = adv * font->scale;
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&font->info, index, font->scale, font->scale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    if (w > 0 && h > 0) {
        // At pen 1000 a glyph 30 wide would end at 1031, past the 1024 limit, so it starts a new
        // row below the tallest glyph of this one.
        if (pen_x_ + w + 1 >= kAtlasWidth) {
            pen_x_ = 1;
            pen_y_ += row_height_ + 1;
            row_height_ = 0;
        }
        if (!make_room(pen_y_ + h + 1)) {
            if (!full_logged_) log_warning("Font atlas is full; further glyphs are not drawn");
            full_logged_ = true;
            // The glyph is kept invisible but with its real advance, so the text around it keeps
            // its layout.
            return glyphs_[cp] = g;
        }
        // Read after make_room(), which may have changed it; the v values below must refer to the
        // new height.
        const int height = height_;
        unpainted_.push_back({font, index, pen_x_, pen_y_, w, h});
        g.x0 = static_cast<float>(x0);
        g.x1 = static_cast<float>(x1);
        // A box from -30 to 5 in stb's terms becomes y0 = -5 and y1 = 30, with y up.
        g.y0 = static_cast<float>(-y1);  // stb's y grows downwards
        g.y1 = static_cast<float>(-y0);
        g.u0 = static_cast<float>(pen_x_) / kAtlasWidth;
        g.u1 = static_cast<float>(pen_x_ + w) / kAtlasWidth;
        g.v0 = static_cast<float>(pen_y_) / static_cast<float>(height);
        g.v1 = static_cast<float>(pen_y_ + h) / static_cast<float>(height);
        g.visible = true;
        pen_x_ += w + 1;
        row_height_ = std::max(row_height_, h);
    }
    return glyphs_[cp] = g;
}

std::u32string decode_utf8(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one. The size check after it keeps the loop below from reading past the end.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask strips the length bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a broken sequence only its first byte is skipped, so a valid character that begins
        // inside it is still decoded.
        i += ok ? len : 1;
    }
    return out;
}

}  // namespace engine
