#include "shop_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "canvas.h"

namespace art {

namespace {

const RGBA kWhite = hex(0xFFFFFF);
constexpr float kPi = 3.14159265f;

struct Output {
    std::string dir;
    int failures = 0;

    void save(const Canvas& c, const std::string& name) {
        const std::string path = dir + "/UI/" + name + ".png";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (!c.save_png(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        }
    }
};

// An ellipse as a distance field (exact on the axes, close enough between them for
// antialiased edges).
Sdf ellipse(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) {
        const float nx = (x - cx) / rx, ny = (y - cy) / ry;
        return (std::sqrt(nx * nx + ny * ny) - 1) * std::min(rx, ry);
    };
}

// The backdrop, 360x640 (stretched over the screen): sky blue at the top to deep blue at
// the bottom, with wide pale diagonal bands.
void backdrop(Output& out) {
    Canvas c(360, 640);
    c.fill(rounded_rect(-10, -10, 370, 650, 0), vgradient(0, 640, hex(0x6CC8FF), hex(0x1F5FB8)));
    for (int i = -4; i < 8; ++i) {
        const float x = i * 110.0f;
        c.fill(polygon({{x, 640}, {x + 46, 640}, {x + 46 + 260, 0}, {x + 260, 0}}),
               hex(0xFFFFFF, 0.06f));
    }
    out.save(c, "shop_bg");
}

// Soft light rays behind the preview car, 560x420: white wedges from the centre that fade
// out towards the edge.
void rays(Output& out) {
    Canvas c(560, 420);
    const float cx = 280, cy = 230;
    const int n = 14;
    Paint fade = [=](float x, float y) {
        const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return hex(0xFFFFFF, 0.30f * std::max(0.0f, 1 - d / 260));
    };
    for (int i = 0; i < n; ++i) {
        const float a0 = i * 2 * kPi / n, a1 = a0 + kPi / n * 0.7f;
        c.fill(polygon({{cx, cy},
                        {cx + 420 * std::cos(a0), cy + 420 * std::sin(a0)},
                        {cx + 420 * std::cos(a1), cy + 420 * std::sin(a1)}}),
               fade);
    }
    Paint glow = [=](float x, float y) {
        const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return hex(0xFFFFFF, 0.45f * std::max(0.0f, 1 - d / 170));
    };
    c.fill(circle(cx, cy, 170), glow);
    out.save(c, "shop_rays");
}

// The podium the car turns on, 500x150: a light top with a white rim over a darker side.
void platform(Output& out) {
    Canvas c(500, 150);
    c.shadow(ellipse(250, 104, 236, 40), hex(0x0B2345, 0.35f), 8);
    c.fill(unite(ellipse(250, 84, 236, 56), rounded_rect(14, 60, 486, 84, 0)),
           vgradient(40, 140, hex(0x2467C4), hex(0x163F7E)));
    c.fill(ellipse(250, 62, 236, 56), kWhite);
    c.fill(ellipse(250, 62, 226, 50), vgradient(12, 112, hex(0xE6F4FF), hex(0xA9D4F7)));
    c.fill(subtract(ellipse(250, 62, 170, 38), ellipse(250, 62, 164, 35)), hex(0xFFFFFF, 0.7f));
    out.save(c, "shop_platform");
}

// The icon tile, 192x128: a pale rounded card with a white rim and a darker lip.
void tile(Output& out) {
    Canvas c(192, 128);
    c.shadow(rounded_rect(6, 12, 186, 124, 26), hex(0x000000, 0.22f), 4);
    c.fill(rounded_rect(6, 10, 186, 122, 26), hex(0x9DB8D8));
    c.fill(rounded_rect(6, 4, 186, 116, 26), kWhite);
    c.fill(rounded_rect(12, 10, 180, 110, 21), vgradient(10, 110, hex(0xF2F8FF), hex(0xD4E6F9)));
    out.save(c, "shop_tile");
}

// The glow that runs over the locked icons, 216x152 (10 units larger than the tile on each
// side): a bright yellow border in a soft halo.
void tile_glow(Output& out) {
    Canvas c(216, 152);
    const Sdf frame =
        subtract(rounded_rect(16, 14, 200, 140, 30), rounded_rect(24, 22, 192, 132, 23));
    c.shadow(frame, hex(0xFFD84A, 0.9f), 9);
    c.fill(frame, vgradient(14, 140, hex(0xFFF3A6), hex(0xFFB21F)));
    c.fill(rounded_rect(24, 22, 192, 132, 23), hex(0xFFE66B, 0.25f));
    out.save(c, "shop_tile_glow");
}

// The selected car's frame, 192x128: a green border with a check badge in the top-right
// corner.
void tile_selected(Output& out) {
    Canvas c(192, 128);
    c.fill(subtract(rounded_rect(4, 2, 188, 118, 28), rounded_rect(12, 10, 180, 110, 21)),
           vgradient(2, 118, hex(0x7BEA5C), hex(0x2FB344)));
    c.shadow(circle(166, 26, 20), hex(0x000000, 0.25f), 3);
    c.fill(circle(166, 24, 21), kWhite);
    c.fill(circle(166, 24, 17), vgradient(7, 41, hex(0x7BEA5C), hex(0x2FB344)));
    c.fill(unite(capsule(157, 24, 163, 31, 3.2f), capsule(163, 31, 175, 17, 3.2f)), kWhite);
    out.save(c, "shop_tile_selected");
}

}  // namespace

int draw_shop_art(const std::string& out_dir) {
    Output out{out_dir};
    backdrop(out);
    rays(out);
    platform(out);
    tile(out);
    tile_glow(out);
    tile_selected(out);
    return out.failures;
}

}  // namespace art
