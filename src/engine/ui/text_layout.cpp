/*
 * Turns a string with optional style tags into positioned pieces of text, and those pieces into
 * one RGBA texture. parse_rich_text cuts the string into styled spans, split_runs cuts each span
 * by the face that has its glyphs, and layout_text cuts the runs into measured tokens, fills lines
 * with them and places them. render_text then draws each piece with the font it was measured with.
 * The FontLibrary owns the opened fonts and is shared by both stages, so the TTF_Font pointers it
 * hands out are borrowed and end with it.
 */
#include "engine/ui/text_layout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/font_atlas.h"

namespace engine {

namespace {

const char* face_file(FontFace f) {
    switch (f) {
        case FontFace::Regular:
            return "Comfortaa-Regular.ttf";
        case FontFace::Bold:
            return "Comfortaa-Bold.ttf";
        case FontFace::Cjk:
            return "DroidSansFallbackSubset.ttf";
    }
    return "";
}

// Characters after which a line may break although no space follows (CJK text has none).
bool breaks_alone(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x3000 && c <= 0x303F);
}

// Decodes UTF-8; invalid bytes become U+FFFD.
std::u32string utf8_to_codepoints(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length, 0 meaning that no sequence can start with it. A
        // sequence cut off by the end of the string is rejected below, before its bytes are read.
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb >> 6) != 2) ok = false;
            c = (c << 6) | (cb & 0x3F);
        }
        out.push_back(ok ? c : 0xFFFD);
        // After a bad sequence only the lead byte is skipped, so a valid character behind it
        // survives: E4 BD 41 decodes to U+FFFD, U+FFFD, 'A'.
        i += ok ? n : 1;
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+4F60 becomes E4 BD A0.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string FontLibrary::default_font_dir() {
    // The qualifier is needed: without it the name would find this member and call itself for
    // ever.
    return engine::default_font_dir();
}

FontLibrary::FontLibrary(std::string font_dir) : dir_(std::move(font_dir)) {
    if (TTF_Init() != 0) {
        log_error(std::string("Text: SDL_ttf could not start: ") + TTF_GetError());
        return;
    }
    // Kept apart from ok_, since the destructor must call TTF_Quit after a successful start even
    // when a font file is missing.
    ttf_inited_ = true;
    ok_ = true;
    // The files are opened at their first use: most screens never need the CJK face.
    for (FontFace f : {FontFace::Regular, FontFace::Bold, FontFace::Cjk}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(dir_ + "/" + face_file(f), ec)) {
            log_error("Text: cannot open font " + dir_ + "/" + face_file(f));
            ok_ = false;
        }
    }
}

FontLibrary::~FontLibrary() {
    // Fonts are closed before TTF_Quit shuts the library down. The map also holds null for files
    // that failed to open.
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ttf_inited_) TTF_Quit();
}

TTF_Font* FontLibrary::font(FontFace face, int pixel_size, bool bold) {
    if (!ttf_inited_) return nullptr;
    pixel_size = std::clamp(pixel_size, 1, 512);
    // Comfortaa has a real bold face; only the CJK face needs synthetic bold.
    if (face != FontFace::Cjk) bold = false;
    const auto key = std::make_tuple(static_cast<int>(face), pixel_size, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const std::string path = dir_ + "/" + face_file(face);
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixel_size);
    if (!f && !open_failure_logged_) {
        open_failure_logged_ = true;
        log_error("Text: cannot open font " + path + ": " + TTF_GetError());
    }
    if (f && bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    // A failed open is stored as null too, so later calls return at once instead of trying the
    // file again. The bold style is set once on the opened font, which is why bold is part of the
    // key.
    fonts_[key] = f;
    return f;
}

bool FontLibrary::has_glyph(FontFace face, char32_t c) {
    // The size only picks a font to ask. If the face cannot be opened the answer is no, which
    // makes split_runs send the characters to the CJK face.
    TTF_Font* f = font(face, 32);
    return f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(c)) != 0;
}

std::vector<TextRun> FontLibrary::split_runs(std::string_view utf8, FontFace latin) {
    std::vector<TextRun> runs;
    for (char32_t c : utf8_to_codepoints(utf8)) {
        // A newline has no glyph to look up and must not switch faces. A character missing from
        // the Latin face goes to the CJK face without a check that it exists there.
        const bool in_latin = c == '\n' || has_glyph(latin, c);
        const FontFace face = in_latin ? latin : FontFace::Cjk;
        if (runs.empty() || runs.back().face != face) runs.push_back({{}, face});
        append_utf8(runs.back().text, c);
    }
    return runs;
}

std::vector<StyledSpan> parse_rich_text(std::string_view text, const TextStyle& base, bool rich) {
    std::vector<StyledSpan> spans;
    // The top of the stack is the style in force; an opening tag pushes a changed copy and a
    // closing tag pops it. "a<b>c</b>" gives "a" in the base style and "c" in bold.
    std::vector<TextStyle> stack{base};
    auto emit = [&](std::string_view piece) {
        if (piece.empty()) return;
        // Neighbouring pieces of equal style are joined, so a tag printed as plain text does not
        // split its span.
        if (!spans.empty() && spans.back().style.size == stack.back().size &&
            spans.back().style.color == stack.back().color &&
            spans.back().style.bold == stack.back().bold) {
            spans.back().text.append(piece);
        } else {
            spans.push_back({std::string(piece), stack.back()});
        }
    };
    if (!rich) {
        emit(text);
        return spans;
    }
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('<', i);
        if (open == std::string_view::npos) {
            emit(text.substr(i));
            break;
        }
        emit(text.substr(i, open - i));
        const size_t close = text.find('>', open);
        if (close == std::string_view::npos) {
            emit(text.substr(open));
            break;
        }
        const std::string_view tag = text.substr(open + 1, close - open - 1);
        TextStyle next = stack.back();
        bool ok = true;
        if (tag == "b") {
            next.bold = true;
            stack.push_back(next);
        } else if (tag.starts_with("size=")) {
            const std::string v(tag.substr(5));
            char* end = nullptr;
            const float size = std::strtof(v.c_str(), &end);
            // The whole value must be a number above zero: "size=40" passes, "size=40px" does not
            // and is shown as text.
            ok = end && *end == '\0' && size > 0;
            if (ok) {
                next.size = size;
                stack.push_back(next);
            }
        } else if (tag.starts_with("color=")) {
            std::string v(tag.substr(6));
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\''))
                v = v.substr(1, v.size() - 2);
            ok = parse_html_color(v, next.color);
            if (ok) stack.push_back(next);
        } else if (tag == "/b" || tag == "/size" || tag == "/color") {
            // Pops the innermost style whatever the tag's name, so tags are expected to nest. The
            // base style stays, which keeps stack.back() valid after a surplus closing tag.
            if (stack.size() > 1) stack.pop_back();
        } else {
            ok = false;
        }
        if (!ok) emit(text.substr(open, close - open + 1));
        i = close + 1;
    }
    return spans;
}

namespace {

struct Token {
    std::string text;
    FontFace face;
    int pixel_size;
    bool bold;
    Color color;
    bool space = false;
    bool newline = false;
    float width = 0;
};

float measure(FontLibrary& fonts, const Token& t) {
    TTF_Font* f = fonts.font(t.face, t.pixel_size, t.bold);
    int w = 0, h = 0;
    if (f && !t.text.empty()) TTF_SizeUTF8(f, t.text.c_str(), &w, &h);
    return static_cast<float>(w);
}

}  // namespace

TextLayout layout_text(FontLibrary& fonts, std::string_view text, const TextLayoutSettings& s) {
    TextLayout out;
    if (!fonts.available()) return out;
    std::vector<Token> tokens;
    for (const StyledSpan& span : parse_rich_text(text, s.style, s.rich)) {
        const FontFace latin = span.style.bold ? FontFace::Bold
                               : s.style.bold  ? FontFace::Bold
                                               : FontFace::Regular;
        // Font sizes are whole pixels: size 32 at scale 1.5 asks for 48, and tiny sizes stop at 1.
        const int px = std::max(1, static_cast<int>(std::lround(span.style.size * s.scale)));
        for (const TextRun& run : fonts.split_runs(span.text, latin)) {
            const bool fake_bold = run.face == FontFace::Cjk && span.style.bold;
            Token cur{{}, run.face, px, fake_bold, span.style.color};
            auto flush = [&] {
                if (!cur.text.empty()) tokens.push_back(cur);
                cur.text.clear();
                cur.space = cur.newline = false;
            };
            for (char32_t c : utf8_to_codepoints(run.text)) {
                if (c == '\n') {
                    flush();
                    tokens.push_back(
                        {{}, cur.face, cur.pixel_size, cur.bold, cur.color, false, true});
                } else if (c == ' ' || c == '\t') {
                    flush();
                    tokens.push_back(
                        {" ", cur.face, cur.pixel_size, cur.bold, cur.color, true, false});
                } else if (breaks_alone(c)) {
                    flush();
                    append_utf8(cur.text, c);
                    flush();
                } else {
                    append_utf8(cur.text, c);
                }
            }
            // Closes the token at the end of a run, since a token has one face and style. A line
            // may therefore also break where these change.
            flush();
        }
    }
    // From here on the token list must not grow, because the lines point into it. Each token is
    // measured as a whole, so spacing between its letters counts.
    for (Token& t : tokens) t.width = t.newline ? 0 : measure(fonts, t);

    struct Line {
        std::vector<Token*> tokens;
        float width = 0;
    };
    std::vector<Line> lines(1);
    for (Token& t : tokens) {
        Line& line = lines.back();
        if (t.newline) {
            lines.emplace_back();
            continue;
        }
        // With a wrap width of 100, a 60 wide word, a 10 wide space and a 50 wide word reach 120,
        // so the second word starts a new line. A blank does not cause a break. A token wider than
        // the limit stays whole, and the test for a non-empty line keeps it from leaving an empty
        // line before it.
        if (!t.space && s.wrap_width > 0 && !line.tokens.empty() &&
            line.width + t.width > s.wrap_width) {
            lines.emplace_back();
        }
        // Fetched again because emplace_back may have moved the lines, leaving the earlier
        // reference dangling.
        Line& target = lines.back();
        if (t.space && target.tokens.empty() && lines.size() > 1) continue;  // no leading blank
        target.tokens.push_back(&t);
        target.width += t.width;
    }
    const int base_px = std::max(1, static_cast<int>(std::lround(s.style.size * s.scale)));
    TTF_Font* base_font = fonts.font(s.style.bold ? FontFace::Bold : FontFace::Regular, base_px);
    float y = 0;
    for (Line& line : lines) {
        while (!line.tokens.empty() && line.tokens.back()->space) {  // no trailing blank
            line.width -= line.tokens.back()->width;
            line.tokens.pop_back();
        }
        // An empty line takes its height from the base font, so blank lines and an empty text
        // still have one. This runs after trailing blanks are dropped; a line with visible tokens
        // counts only their fonts.
        int ascent = base_font ? TTF_FontAscent(base_font) : base_px;
        int skip = base_font ? TTF_FontLineSkip(base_font) : base_px;
        if (!line.tokens.empty()) ascent = skip = 0;
        for (Token* t : line.tokens) {
            TTF_Font* f = fonts.font(t->face, t->pixel_size, t->bold);
            if (!f) continue;
            ascent = std::max(ascent, TTF_FontAscent(f));
            skip = std::max(skip, TTF_FontLineSkip(f));
        }
        out.width = std::max(out.width, line.width);
        float x = 0;
        for (Token* t : line.tokens) {
            TTF_Font* f = fonts.font(t->face, t->pixel_size, t->bold);
            // Lines the pieces up on a common baseline: in a line with ascent 40, a piece with
            // ascent 25 starts 15 lower.
            const float top = y + static_cast<float>(ascent - (f ? TTF_FontAscent(f) : 0));
            if (!t->space)
                out.pieces.push_back(
                    {t->text, t->face, t->pixel_size, t->bold, t->color, x, top, t->width});
            x += t->width;
        }
        // The spacing factor applies between lines, not after the last: two lines of 40 at 1.5
        // make 60 + 40 = 100.
        const float line_height =
            static_cast<float>(skip) * (&line == &lines.back() ? 1 : s.line_spacing);
        y += line_height;
        ++out.lines;
    }
    out.height = y;
    // Horizontal alignment within the block's width.
    size_t piece = 0;
    // Needs a second pass, as the block's width is known only after the last line. Pieces were
    // added in token order without blanks, so counting each line's visible tokens finds its
    // pieces. In a block 200 wide, a line of 120 moves by 40 when centred and by 80 when
    // right-aligned.
    for (const Line& line : lines) {
        const float shift = s.align == HorizontalAlign::Left     ? 0
                            : s.align == HorizontalAlign::Center ? (out.width - line.width) * 0.5f
                                                                 : out.width - line.width;
        size_t visible = 0;
        for (const Token* t : line.tokens) visible += t->space ? 0 : 1;
        for (size_t k = 0; k < visible && piece < out.pieces.size(); ++k)
            out.pieces[piece++].x += shift;
    }
    return out;
}

TexturePtr render_text(FontLibrary& fonts, const TextLayout& layout) {
    // Two extra texels leave a one-texel border on each side, matched by the + 1 in the offsets
    // below. A size of 2 or less therefore means an empty layout, which gives no texture.
    const int w = static_cast<int>(std::ceil(layout.width)) + 2;
    const int h = static_cast<int>(std::ceil(layout.height)) + 2;
    if (layout.pieces.empty() || w <= 2 || h <= 2) return nullptr;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    for (const TextPiece& p : layout.pieces) {
        TTF_Font* f = fonts.font(p.face, p.pixel_size, p.bold);
        if (!f) continue;
        // Drawn in white because only the alpha is used, as coverage; the colour comes from the
        // piece.
        SDL_Surface* glyphs =
            TTF_RenderUTF8_Blended(f, p.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!glyphs) continue;
        // The fixed format puts alpha in the top 8 bits of each pixel, where the loop reads it.
        // The source surface is freed whether or not the conversion worked.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(glyphs);
        if (!argb) continue;
        SDL_LockSurface(argb);
        // Rounded to whole texels, as centring can give fractions that no texel matches.
        const int ox = static_cast<int>(std::lround(p.x)) + 1;
        const int oy = static_cast<int>(std::lround(p.y)) + 1;
        for (int sy = 0; sy < argb->h; ++sy) {
            const int ty = oy + sy;
            if (ty < 0 || ty >= h) continue;
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(argb->pixels) + sy * argb->pitch);
            for (int sx = 0; sx < argb->w; ++sx) {
                const int tx = ox + sx;
                if (tx < 0 || tx >= w) continue;
                const float a = static_cast<float>(row[sx] >> 24) / 255.0f * p.color.a;
                if (a <= 0) continue;
                uint8_t* d = &px[(static_cast<size_t>(ty) * w + tx) * 4];
                const float da = d[3] / 255.0f;
                // Blends the piece over what is already there, with colour not multiplied by
                // alpha: coverage 0.5 over 0.5 gives 0.75, and the colour sum is divided by that.
                // Skipping zero coverage above keeps the divisor above zero.
                const float oa = a + da * (1 - a);
                const float src[3] = {p.color.r, p.color.g, p.color.b};
                for (int k = 0; k < 3; ++k) {
                    const float dc = d[k] / 255.0f;
                    const float c = (src[k] * a + dc * da * (1 - a)) / oa;
                    d[k] = static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255 + 0.5f);
                }
                d[3] = static_cast<uint8_t>(std::clamp(oa, 0.0f, 1.0f) * 255 + 0.5f);
            }
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
    }
    return std::make_shared<Texture>(w, h, std::move(px));
}

}  // namespace engine
