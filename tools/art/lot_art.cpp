#include "lot_art.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include <vector>

#include "canvas.h"

namespace art {

namespace {

const RGBA kWhite = hex(0xFFFFFF);
const RGBA kNavy = hex(0x13233F);

struct Output {
    std::string dir;
    int failures = 0;

    void save(const Canvas& c, const std::string& name, const std::string& folder = "Lot") {
        const std::string path = dir + "/" + folder + "/" + name + ".png";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (!c.save_png(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        }
    }
};

// The bay, white so that the game tints it by state: a bold rounded frame with a faint
// fill and a stop bar across its far end, 232x480 (2.9 x 6.0 m at 80 px per metre).
void ground(Output& out) {
    Canvas c(232, 480);
    Sdf outer = rounded_rect(4, 4, 228, 476, 20);
    c.fill(outer, hex(0xFFFFFF, 0.2f));
    c.fill(subtract(outer, rounded_rect(22, 22, 210, 458, 10)), kWhite);
    // The far end (the top of the picture is the lot's forward end).
    c.fill(rounded_rect(40, 40, 192, 52, 6), hex(0xFFFFFF, 0.75f));
    out.save(c, "lot_ground");
}

// The fill that rises from the bay's near edge: a soft white panel inside the frame.
void fill(Output& out) {
    Canvas c(232, 480);
    c.fill(rounded_rect(22, 22, 210, 458, 10),
           vgradient(22, 458, hex(0xFFFFFF, 0.4f), hex(0xFFFFFF, 0.65f)));
    out.save(c, "lot_fill");
}

// The heading arrow, pointing up the picture (the lot's forward direction), 128x160.
void arrow(Output& out) {
    Canvas c(128, 160);
    Sdf shape = unite(polygon({{64, 8}, {120, 72}, {8, 72}}), rounded_rect(40, 64, 88, 152, 8));
    c.fill(grow(shape, 3), hex(0xFFFFFF, 0.5f));
    c.fill(shape, kWhite);
    out.save(c, "lot_arrow");
}

// The target glow: a soft warm ring fading outwards, 256x256.
void glow(Output& out) {
    Canvas c(256, 256);
    for (int i = 0; i < 12; ++i) {
        const float r = 120.f - i * 6.f;
        c.fill(ring(128, 128, r, 6), hex(0xFFE45C, 0.04f + 0.05f * i));
    }
    c.fill(ring(128, 128, 50, 8), hex(0xFFF3B0, 0.8f));
    out.save(c, "lot_glow");
}

// The sign's plate behind the label: a dark rounded panel with a light rim, 256x96; the
// lot stretches it sideways to its text.
void sign(Output& out) {
    Canvas c(256, 96);
    Sdf plate = rounded_rect(6, 6, 250, 90, 26);
    c.fill(plate, hex(0xFFFFFF, 0.9f));
    c.fill(grow(plate, -5), vgradient(10, 86, hex(0x1E3560), kNavy));
    c.fill(rounded_rect(16, 14, 240, 40, 14), hex(0xFFFFFF, 0.08f));
    out.save(c, "lot_sign");
}

// The state icons beside the label, white discs with the symbol cut out so that the tint
// colours the disc and the symbol shows the plate's dark through it, 96x96: "P" (a lot to
// drive to), a cross (in the lot but not parked well) and a check (parked, filling).
void icons(Output& out) {
    const Sdf disc = circle(48, 48, 44);
    auto icon = [&](const std::string& name, const Sdf& symbol) {
        Canvas c(96, 96);
        c.fill(subtract(disc, symbol), kWhite);
        out.save(c, name);
    };
    const Sdf stem = capsule(38, 24, 38, 74, 7);
    const Sdf bowl = subtract(ring(48, 39, 14, 12), rounded_rect(0, 0, 38, 96, 0));
    icon("lot_icon_park", unite(stem, unite(bowl, rounded_rect(38, 18, 50, 32, 0))));
    icon("lot_icon_cross", unite(capsule(30, 30, 66, 66, 7), capsule(66, 30, 30, 66, 7)));
    icon("lot_icon_check", unite(capsule(26, 50, 42, 66, 7), capsule(42, 66, 70, 30, 7)));
}

// One chevron of the guide line, pointing along the line (+x), with a dark rim so that it
// stands out on light and dark ground alike, over a faint band, 64x64 (one metre of line).
void chevron(Output& out) {
    Canvas c(64, 64);
    c.fill(rounded_rect(0, 10, 64, 54, 0), hex(0xFFFFFF, 0.28f));
    const Sdf shape = polygon({{14, 8}, {34, 8}, {54, 32}, {34, 56}, {14, 56}, {34, 32}});
    c.fill(grow(shape, 3), hex(0x0B1830, 0.7f));
    c.fill(shape, kWhite);
    out.save(c, "guide_chevron");
}

// The win burst's particles, white so that the particle colours tint them: a five-pointed
// star with a soft glow, and a confetti scrap, 64x64.
void effect_particles(Output& out) {
    Canvas star(64, 64);
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < 10; ++i) {
        const float a = 3.14159265f * (0.5f + 0.2f * static_cast<float>(i));
        const float r = i % 2 == 0 ? 28.f : 12.f;
        points.emplace_back(32 + r * std::cos(a), 33 - r * std::sin(a));
    }
    const Sdf shape = polygon(points);
    star.shadow(shape, hex(0xFFFFFF, 0.45f), 5);
    star.fill(shape, kWhite);
    out.save(star, "fx_star", "Effect");

    Canvas confetti(64, 64);
    confetti.fill(polygon({{12, 22}, {50, 14}, {54, 40}, {16, 48}}), kWhite);
    out.save(confetti, "fx_confetti", "Effect");
}

}  // namespace

int draw_lot_art(const std::string& out_dir) {
    Output out{out_dir};
    ground(out);
    fill(out);
    arrow(out);
    glow(out);
    sign(out);
    icons(out);
    chevron(out);
    effect_particles(out);
    return out.failures;
}

}  // namespace art
