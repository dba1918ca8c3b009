// The pictures of the level result screen and the skin unlock screen: the win and lose
// backgrounds, the title ribbons in English and Chinese, the bonus panel, the star sparkle,
// the car stage, and the unlock ring with its track, dot and glow.
#include "result_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace art {

namespace {

constexpr float kPi = 3.14159265f;
const RGBA kWhite = hex(0xFFFFFF);

int g_failures = 0;

void save_to(const std::string& out, const Canvas& c, const std::string& name) {
    const std::string path = out + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (c.save_png(path)) return;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    ++g_failures;
}

float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Soft sunburst rays around (cx, cy): `count` wedges whose strength fades with the radius.
float rays(float x, float y, float cx, float cy, int count, float reach) {
    const float a = std::atan2(y - cy, x - cx);
    const float wedge = 0.5f + 0.5f * std::cos(a * static_cast<float>(count));
    const float fade = 1 - smooth(0, reach, std::hypot(x - cx, y - cy));
    return smooth(0.35f, 0.75f, wedge) * fade;
}

// A full-screen backdrop: a vertical gradient, brighter around the stage, with rays.
void backdrop(const std::string& out, const std::string& name, RGBA top, RGBA bottom, RGBA glow,
              float rayStrength) {
    constexpr float W = 360, H = 640;
    Canvas c(static_cast<int>(W), static_cast<int>(H));
    const float cx = W * 0.5f, cy = H * 0.42f;
    c.fill(rounded_rect(-4, -4, W + 4, H + 4, 0), [=](float x, float y) {
        RGBA base = mix(top, bottom, std::clamp(y / H, 0.0f, 1.0f));
        const float g = 1 - smooth(0, W * 0.75f, std::hypot(x - cx, (y - cy) * 0.8f));
        base = mix(base, glow, g * 0.55f);
        const float r = rays(x, y, cx, cy, 14, H * 0.7f) * rayStrength;
        return mix(base, hex(0xFFFFFF, base.a), r);
    });
    save_to(out, c, name);
}

// A title ribbon: a wide band with folded tails and the title on it.
void ribbon(const std::string& out, const std::string& name, const Font& font,
            const std::string& title, float size, RGBA top, RGBA bottom, RGBA fold, RGBA edge) {
    constexpr float W = 640, H = 220;
    Canvas c(static_cast<int>(W), static_cast<int>(H));
    // Tails behind the band, with a notch at the outer end.
    Sdf tails =
        unite(polygon({{8, 92}, {120, 92}, {120, 186}, {8, 186}, {44, 139}}),
              polygon({{W - 8, 92}, {W - 120, 92}, {W - 120, 186}, {W - 8, 186}, {W - 44, 139}}));
    c.shadow(offset(tails, 0, 8), hex(0x000000, 0.25f), 8);
    c.fill(tails, vgradient(92, 186, fold, mix(fold, hex(0x000000), 0.25f)));
    // The folds where the band meets the tails.
    c.fill(polygon({{88, 160}, {120, 160}, {120, 186}}), mix(fold, hex(0x000000), 0.4f));
    c.fill(polygon({{W - 88, 160}, {W - 120, 160}, {W - 120, 186}}),
           mix(fold, hex(0x000000), 0.4f));
    Sdf band = rounded_rect(88, 40, W - 88, 160, 26);
    c.shadow(offset(band, 0, 10), hex(0x000000, 0.3f), 10);
    c.fill(grow(band, 6), edge);
    c.fill(band, vgradient(40, 160, top, bottom));
    c.fill(rounded_rect(104, 50, W - 104, 92, 18), hex(0xFFFFFF, 0.22f));

    // The title fits on the band with a margin at each end.
    const float room = W - 2 * 88 - 70;
    size = std::min(size, size * room / std::max(1.0f, font.measure(title, size)));
    TextStyle s;
    s.size = size;
    s.fill = kWhite;
    s.fill_bottom = hex(0xFFF4D6);
    s.outline = edge;
    s.outline_width = size * 0.1f;
    s.shadow = hex(0x000000, 0.35f);
    s.shadow_dy = size * 0.07f;
    const float w = font.measure(title, s.size);
    // The band's middle; the font's box puts the glyphs a little below the top.
    font.draw(c, title, (W - w) * 0.5f, 100 - size * 0.62f, s);
    save_to(out, c, name);
}

std::vector<std::pair<float, float>> star(float cx, float cy, float rOut, float rIn, int tips) {
    std::vector<std::pair<float, float>> p;
    for (int i = 0; i < tips * 2; ++i) {
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / static_cast<float>(tips);
        const float r = (i % 2 == 0) ? rOut : rIn;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

void bonus_panel(const std::string& out) {
    Canvas c(360, 112);
    Sdf pill = rounded_rect(8, 10, 352, 98, 44);
    c.shadow(offset(pill, 0, 6), hex(0x000000, 0.3f), 6);
    c.fill(grow(pill, 4), hex(0xFFC93C));
    c.fill(pill, vgradient(10, 98, hex(0x1D4F91, 0.95f), hex(0x0E2C5A, 0.95f)));
    c.fill(rounded_rect(26, 16, 334, 44, 14), hex(0xFFFFFF, 0.12f));
    save_to(out, c, "gameover/bonus_panel.png");
}

void sparkle(const std::string& out) {
    Canvas c(64, 64);
    c.fill(circle(32, 32, 30), [](float x, float y) {
        return hex(0xFFF6C8, 0.6f * (1 - smooth(0, 30, std::hypot(x - 32, y - 32))));
    });
    c.fill(polygon(star(32, 32, 30, 5, 4)), hex(0xFFFFFF));
    save_to(out, c, "gameover/sparkle.png");
}

// The soft oval the preview car stands on.
void stage(const std::string& out) {
    constexpr float W = 560, H = 160;
    Canvas c(static_cast<int>(W), static_cast<int>(H));
    c.fill(rounded_rect(0, 0, W, H, 0), [=](float x, float y) {
        const float d = std::hypot((x - W / 2) / (W / 2), (y - H / 2) / (H / 2));
        return hex(0xFFFFFF, 0.35f * (1 - smooth(0.3f, 1.0f, d)));
    });
    save_to(out, c, "gameover/stage.png");
}

void unlock_ring(const std::string& out) {
    constexpr float S = 440, R = 196, T = 34;
    {
        Canvas c(static_cast<int>(S), static_cast<int>(S));
        c.fill(ring(S / 2, S / 2, R, T + 10), hex(0x0B2345, 0.55f));
        c.fill(ring(S / 2, S / 2, R, T), hex(0xFFFFFF, 0.16f));
        save_to(out, c, "reward/ring_track.png");
    }
    {
        Canvas c(static_cast<int>(S), static_cast<int>(S));
        c.fill(ring(S / 2, S / 2, R, T),
               vgradient(S / 2 - R, S / 2 + R, hex(0xFFE45C), hex(0xFF9A1F)));
        c.fill(ring(S / 2, S / 2, R - T * 0.22f, T * 0.22f), hex(0xFFFFFF, 0.35f));
        save_to(out, c, "reward/ring_fill.png");
    }
    {
        Canvas c(72, 72);
        c.shadow(circle(36, 38, 26), hex(0x000000, 0.3f), 5);
        c.fill(circle(36, 36, 27), hex(0xFF8A1F));
        c.fill(circle(36, 36, 20), vgradient(16, 56, hex(0xFFFFFF), hex(0xFFF1C9)));
        save_to(out, c, "reward/ring_dot.png");
    }
    {
        constexpr float G = 600;
        Canvas c(static_cast<int>(G), static_cast<int>(G));
        c.fill(rounded_rect(0, 0, G, G, 0), [=](float x, float y) {
            const float d = std::hypot(x - G / 2, y - G / 2);
            const float glow = 1 - smooth(0, G / 2, d);
            const float r = rays(x, y, G / 2, G / 2, 12, G / 2);
            return hex(0xFFE9A0, std::clamp(glow * 0.45f + r * 0.35f, 0.0f, 1.0f));
        });
        save_to(out, c, "reward/glow.png");
    }
}

}  // namespace

bool result_art(const std::string& out, const Font& latin, const Font& cjk) {
    g_failures = 0;
    backdrop(out, "gameover/bg_win.png", hex(0x2F8CF0, 0.94f), hex(0x16407F, 0.96f),
             hex(0x8FD8FF, 0.94f), 0.18f);
    backdrop(out, "gameover/bg_lose.png", hex(0x4A4F66, 0.94f), hex(0x23263A, 0.96f),
             hex(0x8A6F86, 0.94f), 0.06f);
    const RGBA winTop = hex(0xFFC94A), winBottom = hex(0xFF8A1F), winFold = hex(0xD9661A),
               winEdge = hex(0xA94A0E);
    const RGBA loseTop = hex(0xFF7A6E), loseBottom = hex(0xD9382E), loseFold = hex(0x9E2A24),
               loseEdge = hex(0x6E1A16);
    ribbon(out, "gameover/levelcomplete_bg.png", latin, "LEVEL COMPLETE", 60, winTop, winBottom,
           winFold, winEdge);
    ribbon(out, "gameover/levelfailed_bg.png", latin, "LEVEL FAILED", 60, loseTop, loseBottom,
           loseFold, loseEdge);
    // Characters written alike in Simplified and Traditional Chinese: one picture for both.
    ribbon(out, "gameover/cn/levelcomplete_bg.png", cjk, "大功告成", 76, winTop, winBottom, winFold,
           winEdge);
    ribbon(out, "gameover/cn/levelfailed_bg.png", cjk, "未能成功", 76, loseTop, loseBottom,
           loseFold, loseEdge);
    bonus_panel(out);
    sparkle(out);
    stage(out);
    unlock_ring(out);
    return g_failures == 0;
}

}  // namespace art
