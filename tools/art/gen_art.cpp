// Generates the game's pictures (logo, buttons, panels, icons, joystick, steering wheels,
// launch background and car, loading spinner, the ground textures) into assets/MainGame/Textures.
// Usage: gen_art OUT_DIR FONT_DIR
// The results are committed; run it again after changing a picture here.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "canvas.h"
#include "lot_art.h"
#include "menu_art.h"
#include "result_art.h"
#include "settings_art.h"
#include "shop_art.h"
#include "world_art.h"

using namespace art;

namespace {

const RGBA kBlueDeep = hex(0x1C4E9A);
const RGBA kBlue = hex(0x2F8CF0);
const RGBA kBlueLight = hex(0x63C2FF);
const RGBA kYellow = hex(0xFFD84A);
const RGBA kOrange = hex(0xFF9A1F);
const RGBA kWhite = hex(0xFFFFFF);
const RGBA kShadow = hex(0x0B2345, 0.35f);

// Set once by main before any picture is drawn, because save() builds each path from it; a picture
// drawn earlier would get a path starting with "/".
std::string g_out;
// Failed writes are counted rather than ending the run, so one unwritable picture does not stop
// the others; main turns the count into the exit status.
int g_failures = 0;

// The name is relative to g_out and carries its own folder and extension, such as "UI/coin.png".
// The folder is created on demand, and one that already exists is left as it is. Also handed to
// settings_art as its way of writing pictures.
void save(const Canvas& c, const std::string& name) {
    const std::string path = g_out + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!c.save_png(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        ++g_failures;
    }
}

constexpr float kPi = 3.14159265f;

// Returns the ten corners of a five-pointed star, outer and inner radius in turn, 36 degrees
// apart. Since y grows downwards, starting at -90 degrees puts a point at the top: for (64, 68,
// 60, 27) the first corner is (64, 8) and the second, on the inner radius, is about (79.9, 46.2).
std::vector<std::pair<float, float>> star_points(float cx, float cy, float r_out, float r_in) {
    std::vector<std::pair<float, float>> p;
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + i * kPi / 5;
        const float r = (i % 2 == 0) ? r_out : r_in;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

// The parking-sign badge: a blue rounded square with a white border and a bold "P".
void badge(Canvas& c, const Font& latin, float x, float y, float size) {
    // Radius, border, shadow and letter are all fractions of size, so the badge keeps its
    // proportions at any size. At 220 the radius is 52.8 and the white border 15.4.
    const float r = size * 0.24f;
    c.shadow(offset(rounded_rect(x, y, x + size, y + size, r), 0, size * 0.05f), kShadow,
             size * 0.06f);
    c.fill(rounded_rect(x, y, x + size, y + size, r), kWhite);
    // The blue face is inset by m over the white square, and the strip left uncovered is the
    // border. Its radius shrinks too, so that the corners follow the outer ones.
    const float m = size * 0.07f;
    c.fill(rounded_rect(x + m, y + m, x + size - m, y + size - m, r * 0.8f),
           vgradient(y, y + size, kBlueLight, kBlue));
    // A glossy highlight across the upper half.
    c.fill(
        rounded_rect(x + m * 1.6f, y + m * 1.4f, x + size - m * 1.6f, y + size * 0.45f, r * 0.6f),
        hex(0xFFFFFF, 0.18f));
    TextStyle s;
    s.size = size * 0.95f;
    s.fill = kWhite;
    s.fill_bottom = hex(0xE6F3FF);
    s.shadow = hex(0x0B2345, 0.35f);
    s.shadow_dy = size * 0.03f;
    // Measured at the same size the letter is drawn with; half of the leftover width on each side
    // centres it in the badge.
    const float w = latin.measure("P", s.size);
    latin.draw(c, "P", x + (size - w) * 0.5f, y + size * 0.02f, s);
}

// Outline and shadow scale with the letter size, so large and small words look alike: size 132
// gives an outline of 11.88 and a shadow 10.56 lower. Callers also use the style's size and
// outline width to work out the picture's width.
TextStyle logo_style(float size, RGBA top, RGBA bottom) {
    TextStyle s;
    s.size = size;
    s.fill = top;
    s.fill_bottom = bottom;
    s.outline = kBlueDeep;
    s.outline_width = size * 0.09f;
    s.shadow = hex(0x0B2345, 0.45f);
    s.shadow_dy = size * 0.08f;
    return s;
}

void logos(const Font& latin, const Font& cjk) {
    // Each logo is cut to its content (badge and words) plus a margin, so that the picture
    // centres on the screen as it is.
    constexpr float kMargin = 24, kBadge = 220, kGap = 28;
    {
        const TextStyle big = logo_style(132, kWhite, hex(0xDDEEFF));
        // The wider of the two lines decides the width. The second line counts its 30 px indent,
        // which must match the x + 30 used to draw it, and the outline is added once for each
        // side.
        const float words =
            std::max(latin.measure("Park", big.size), 30 + latin.measure("Pilot", big.size)) +
            big.outline_width * 2;
        // Margins, badge and gap take 296 px and the words the rest. The height is fixed at 300,
        // so the 220 px badge drawn at y = 40 has 40 px free above and below.
        Canvas c(static_cast<int>(kMargin * 2 + kBadge + kGap + words), 300);
        const float x = kMargin + kBadge + kGap;
        badge(c, latin, kMargin, 40, kBadge);
        latin.draw(c, "Park", x, 10, big);
        // Has its own colours but the same size 132 as the style used for measuring; changing one
        // size without the other would make the computed width wrong.
        latin.draw(c, "Pilot", x + 30, 140, logo_style(132, kYellow, kOrange));
        save(c, "UI/logo_en.png");
    }
    {
        const TextStyle big = logo_style(130, kYellow, kOrange);
        const TextStyle small = logo_style(58, kWhite, hex(0xDDEEFF));
        // The outline allowance comes from the big style. It is the wider one (11.7 against 5.22),
        // so it is enough for the small line as well.
        const float words = std::max(cjk.measure("泊车领航", big.size),
                                     30 + latin.measure("ParkPilot", small.size)) +
                            big.outline_width * 2;
        Canvas c(static_cast<int>(kMargin * 2 + kBadge + kGap + words), 300);
        const float x = kMargin + kBadge + kGap;
        badge(c, latin, kMargin, 40, kBadge);
        cjk.draw(c, "泊车领航", x, 40, big);
        // The two lines use different fonts, so each is measured above with the font that draws it
        // here.
        latin.draw(c, "ParkPilot", x + 30, 200, small);
        save(c, "UI/logo_cn.png");
    }
}

// A rounded button face with a darker lip below it (sliced: keep 44 px borders).
void button(const std::string& name, RGBA top, RGBA bottom, RGBA lip) {
    Canvas c(192, 112);
    c.shadow(rounded_rect(6, 14, 186, 108, 42), hex(0x000000, 0.25f), 6);
    // The lip spans y 12 to 104 and the face over it 4 to 94, so only the lowest 10 px of the lip
    // stay visible and give the button its thickness. The face must be drawn after it.
    c.fill(rounded_rect(6, 12, 186, 104, 42), lip);
    c.fill(rounded_rect(6, 4, 186, 94, 42), vgradient(4, 94, top, bottom));
    c.fill(rounded_rect(18, 10, 174, 44, 22), hex(0xFFFFFF, 0.22f));
    save(c, "UI/" + name + ".png");
}

void panels() {
    {
        Canvas c(256, 256);
        c.shadow(rounded_rect(10, 16, 246, 250, 56), hex(0x000000, 0.22f), 10);
        c.fill(rounded_rect(8, 8, 248, 244, 56), kWhite);
        c.fill(rounded_rect(8, 8, 248, 244, 56), vgradient(8, 244, hex(0xFFFFFF), hex(0xEAF4FF)));
        save(c, "UI/panel.png");
    }
    {
        Canvas c(128, 128);
        c.fill(rounded_rect(0, 0, 128, 128, 40), hex(0x14243A, 0.78f));
        save(c, "UI/panel_dark.png");
    }
    {
        Canvas c(256, 56);
        c.fill(rounded_rect(0, 0, 256, 56, 28), hex(0x0E2A4F, 0.55f));
        // The trough is inset 3 px and its radius is 3 less than the outer 28, which keeps the two
        // outlines parallel.
        c.fill(rounded_rect(3, 3, 253, 53, 25), hex(0x000000, 0.2f));
        save(c, "UI/bar_bg.png");
    }
    {
        Canvas c(256, 56);
        // On a canvas as large as bar_bg's and inset 4 px, so when both are laid over each other
        // at the same size the fill sits inside the trough with 1 px to spare.
        c.fill(rounded_rect(4, 4, 252, 52, 24), vgradient(4, 52, kYellow, kOrange));
        c.fill(rounded_rect(14, 8, 242, 24, 8), hex(0xFFFFFF, 0.45f));
        save(c, "UI/bar_fill.png");
    }
    {
        Canvas c(256, 56);
        // Same shape as the orange fill and different only in colour, so the two can be exchanged
        // without the bar shifting.
        c.fill(rounded_rect(4, 4, 252, 52, 24), vgradient(4, 52, hex(0x7CE07A), hex(0x33A852)));
        c.fill(rounded_rect(14, 8, 242, 24, 8), hex(0xFFFFFF, 0.45f));
        save(c, "UI/bar_fill_green.png");
    }
}

void icons() {
    // Draws one shape in white on a 128x128 canvas over its own shadow, 5 px lower. The caller
    // passes the bare name; folder and extension are added here.
    auto white_icon = [&](const std::string& name, const Sdf& shape) {
        Canvas c(128, 128);
        c.shadow(offset(shape, 0, 5), hex(0x000000, 0.28f), 4);
        c.fill(shape, kWhite);
        save(c, "UI/" + name + ".png");
    };
    {  // gear
        Sdf g = circle(64, 64, 38);
        // Eight capsules run from the centre outwards, 45 degrees apart, and their ends stand out
        // of the disc as teeth. For i = 1 the end lies at about (96.5, 96.5).
        for (int i = 0; i < 8; ++i) {
            const float a = i * kPi / 4;
            g = unite(g, capsule(64, 64, 64 + 46 * std::cos(a), 64 + 46 * std::sin(a), 10));
        }
        // The hole is cut last: the capsules all pass through the centre and would fill it again
        // if they were joined afterwards.
        white_icon("icon_settings", subtract(g, circle(64, 64, 16)));
    }
    // The walls start at y = 56, 6 px above the roof's lower edge, so that no gap shows between
    // them. The door is cut from the walls before the roof is added.
    white_icon("icon_home", unite(polygon({{64, 16}, {116, 62}, {12, 62}}),
                                  subtract(rounded_rect(28, 56, 100, 112, 8),
                                           rounded_rect(54, 78, 74, 112, 4))));
    {  // replay: an open ring with an arrow head
        // The triangle starts at the ring's centre and opens a gap at the upper right, from about
        // 5 to 46 degrees above the horizontal.
        Sdf r = subtract(ring(64, 66, 36, 16), polygon({{64, 66}, {128, 0}, {128, 60}}));
        // Added after the cut, because the arrow head reaches into the removed wedge and would
        // lose a part to it.
        r = unite(r, polygon({{92, 8}, {112, 46}, {74, 44}}));
        white_icon("icon_replay", r);
    }
    white_icon("icon_next", polygon({{40, 18}, {104, 64}, {40, 110}}));
    white_icon("icon_close", unite(capsule(30, 30, 98, 98, 12), capsule(98, 30, 30, 98, 12)));
    white_icon("icon_back",
               unite(capsule(40, 64, 96, 64, 11), polygon({{16, 64}, {58, 28}, {58, 100}})));
    // The rectangle removes the ring below y = 52, leaving an arch that ends where the lock's body
    // begins. The keyhole is cut from the body alone.
    white_icon("icon_lock",
               unite(subtract(ring(64, 52, 28, 13), rounded_rect(0, 52, 128, 128, 0)),
                     subtract(rounded_rect(24, 52, 104, 114, 14), capsule(64, 74, 64, 92, 7))));
    white_icon("icon_video",
               unite(rounded_rect(10, 34, 88, 98, 14), polygon({{84, 66}, {120, 38}, {120, 94}})));
    white_icon("icon_shop", unite(unite(polygon({{14, 26}, {114, 36}, {100, 82}, {30, 82}}),
                                        unite(circle(40, 104, 11), circle(92, 104, 11))),
                                  capsule(8, 20, 24, 24, 6)));
    white_icon("icon_check", unite(capsule(22, 66, 52, 96, 12), capsule(52, 96, 108, 34, 12)));
    // The rectangle takes away the ring up to x = 84, so only an arc to the right of the speaker
    // is left as the sound wave.
    white_icon("icon_sound",
               unite(polygon({{16, 46}, {42, 46}, {72, 18}, {72, 110}, {42, 82}, {16, 82}}),
                     subtract(ring(70, 64, 40, 10), rounded_rect(0, 0, 84, 128, 0))));
    white_icon("icon_vibrate",
               unite(rounded_rect(40, 14, 88, 114, 12),
                     unite(capsule(20, 40, 20, 88, 6), capsule(108, 40, 108, 88, 6))));
    // Four 44 px tiles with a 12 px gap between them and a 14 px margin all round.
    white_icon("icon_levels",
               unite(unite(rounded_rect(14, 14, 58, 58, 10), rounded_rect(70, 14, 114, 58, 10)),
                     unite(rounded_rect(14, 70, 58, 114, 10), rounded_rect(70, 70, 114, 114, 10))));
    {
        Canvas c(128, 128);
        const auto pts = star_points(64, 68, 60, 27);
        c.shadow(offset(polygon(pts), 0, 5), hex(0x000000, 0.25f), 4);
        // The same outline grown by 4 and painted first; the star covers all but the outer band,
        // which becomes its rim.
        c.fill(grow(polygon(pts), 4), hex(0xE07B00));
        c.fill(polygon(pts), vgradient(10, 120, hex(0xFFEE70), hex(0xFFB300)));
        c.fill(polygon(star_points(60, 60, 26, 12)), hex(0xFFFFFF, 0.35f));
        save(c, "UI/star_full.png");
    }
    {
        Canvas c(128, 128);
        // Exactly the corners of the full star, so exchanging one picture for the other does not
        // move the star.
        const auto pts = star_points(64, 68, 60, 27);
        c.fill(grow(polygon(pts), 4), hex(0x4A5B72, 0.9f));
        c.fill(polygon(pts), vgradient(10, 120, hex(0x9FB0C6), hex(0x74859C)));
        save(c, "UI/star_empty.png");
    }
    {
        Canvas c(128, 128);
        c.shadow(circle(64, 68, 58), hex(0x000000, 0.25f), 5);
        c.fill(circle(64, 64, 58), hex(0xD98A00));
        // The face is 4 px smaller and 4 px higher than the edge disc. Both tops meet at y = 6,
        // while at the bottom the face ends at 114 and the edge at 122, so 8 px of edge show as
        // thickness.
        c.fill(circle(64, 60, 54), vgradient(6, 114, hex(0xFFE45C), hex(0xFFB000)));
        c.fill(ring(64, 60, 42, 5), hex(0xE59A00, 0.8f));
        c.fill(polygon(star_points(64, 62, 28, 12)), hex(0xFFF3B0));
        save(c, "UI/coin.png");
    }
    {
        Canvas c(128, 128);
        // The triangle's upper corners lie at x = 18 and 110 on y = 60, close to where the
        // circles' sides pass (about 18.7 and 109.3), so the lobes run into the point without a
        // step.
        Sdf heart = unite(unite(circle(44, 48, 28), circle(84, 48, 28)),
                          polygon({{18, 60}, {110, 60}, {64, 112}}));
        c.shadow(offset(heart, 0, 5), hex(0x000000, 0.25f), 4);
        c.fill(grow(heart, 3), hex(0xB3182E));
        c.fill(heart, vgradient(20, 112, hex(0xFF7A85), hex(0xE8283C)));
        c.fill(circle(42, 42, 10), hex(0xFFFFFF, 0.5f));
        save(c, "UI/heart.png");
    }
}

void joystick() {
    {
        Canvas c(320, 320);
        c.fill(circle(160, 160, 150), hex(0x0E2A4F, 0.28f));
        c.fill(ring(160, 160, 146, 8), hex(0xFFFFFF, 0.75f));
        for (int i = 0; i < 4; ++i) {
            const float a = i * kPi / 2;
            const float cx = 160 + 118 * std::cos(a), cy = 160 + 118 * std::sin(a);
            // (tx, ty) points outwards and (-ty, tx) is perpendicular to it. The tip lies 16 px
            // out, and the base corners 6 px in and 16 px to either side. For i = 0 the centre is
            // (278, 160), the tip (294, 160) and the base corners (272, 176) and (272, 144).
            const float tx = std::cos(a), ty = std::sin(a);
            c.fill(polygon({{cx + tx * 16, cy + ty * 16},
                            {cx - ty * 16 - tx * 6, cy + tx * 16 - ty * 6},
                            {cx + ty * 16 - tx * 6, cy - tx * 16 - ty * 6}}),
                   hex(0xFFFFFF, 0.85f));
        }
        save(c, "UI/joystick_base.png");
    }
    {
        Canvas c(320, 320);  // the direction highlight: a bright arc on the top side
        // Only the part of the ring above y = 80 survives the cut. Canvas size, centre and ring
        // radius are those of the base, so the arc falls on the base's rim, also when the picture
        // is turned about its middle.
        c.fill(subtract(ring(160, 160, 146, 16), rounded_rect(0, 80, 320, 320, 0)),
               hex(0xFFE066, 0.95f));
        save(c, "UI/joystick_highlight.png");
    }
    {
        Canvas c(176, 176);
        c.shadow(circle(88, 96, 70), hex(0x000000, 0.3f), 10);
        c.fill(circle(88, 88, 70), vgradient(18, 158, hex(0xFFFFFF), hex(0xD8E8FA)));
        c.fill(ring(88, 88, 66, 6), hex(0x9CB8DA, 0.8f));
        c.fill(circle(80, 72, 26), hex(0xFFFFFF, 0.6f));
        save(c, "UI/joystick_handle.png");
    }
}

// Wheels differ only in the two colours: rim gives the lower end of the ring's gradient and the
// spokes, accent the hub's centre and the top mark. The name has no folder, so the picture lands
// directly in the output directory.
void steering_wheel(const std::string& name, RGBA rim, RGBA accent) {
    Canvas c(256, 256);
    c.shadow(ring(128, 134, 100, 30), hex(0x000000, 0.3f), 6);
    c.fill(ring(128, 128, 100, 30), vgradient(20, 236, hex(0x4A4F5A), rim));
    c.fill(ring(128, 128, 112, 4), hex(0xFFFFFF, 0.15f));
    // Spokes and the hub.
    c.fill(capsule(40, 140, 216, 140, 15), rim);
    c.fill(capsule(128, 140, 128, 222, 15), rim);
    // Drawn over the spokes to hide where they meet. The hub and the horizontal spoke sit at y =
    // 140, 12 px below the ring's centre.
    c.fill(circle(128, 140, 40), vgradient(100, 180, hex(0x5A606C), hex(0x22252B)));
    c.fill(circle(128, 140, 22), accent);
    c.fill(rounded_rect(116, 24, 140, 46, 6), accent);  // the top-centre mark
    save(c, name + ".png");
}

// The launch background, 500x889 (shown at 1000x1778 canvas units, centred): wider and
// taller than any screen, so phones from 3:4 to 9:19.5 see it cropped, never stretched.
// What matters lies in the centre 360x640 that every screen shows: the sky with its
// clouds under the logo, the road the car stands on, the grass under the progress bar.
void launch_background() {
    // The centred 360x640 part covers x 70 to 430 and y 124.5 to 764.5; keep anything that must be
    // seen on every screen within these limits. Everything below is painted from back to front, so
    // the order of the calls matters.
    constexpr float W = 500, H = 889;
    Canvas c(static_cast<int>(W), static_cast<int>(H));
    // The bands reach 10 px beyond the sides so that their own edges never show. The sky goes down
    // to 480 and the grass begins at 476, which leaves no seam.
    c.fill(rounded_rect(-10, -10, W + 10, 480, 0), vgradient(0, 480, hex(0x3DB2FF), hex(0xC8F1FF)));
    // The sun with a soft glow.
    c.shadow(circle(372, 196, 46), hex(0xFFF3B0, 0.8f), 28);
    c.fill(circle(372, 196, 40), hex(0xFFE45C));
    // (x, y) is the centre of the left puff and s scales every distance. The cloud spans x - 22s
    // to x + 78s, so the first one, at 92 with s = 0.9, reaches from 72.2 to 162.2 and just fits
    // the part every screen shows.
    auto cloud = [&](float x, float y, float s, float alpha) {
        Sdf k = unite(unite(circle(x, y, 22 * s), circle(x + 26 * s, y - 12 * s, 28 * s)),
                      unite(circle(x + 56 * s, y, 22 * s),
                            rounded_rect(x - 12 * s, y - 4 * s, x + 68 * s, y + 20 * s, 12 * s)));
        c.shadow(offset(k, 0, 5 * s), hex(0x2A7FC0, 0.18f), 6 * s);
        c.fill(k, hex(0xFFFFFF, alpha));
    };
    cloud(92, 170, 0.9f, 0.95f);
    cloud(300, 122, 0.65f, 0.9f);
    cloud(250, 330, 1.05f, 0.95f);
    cloud(40, 392, 0.6f, 0.8f);
    cloud(420, 380, 0.7f, 0.85f);
    // Far hills with round trees, then the near grass.
    c.fill(circle(110, 760, 330), hex(0x9BE36F));
    // Of these large circles only the caps show, rising to y = 430 and 450; the grass painted
    // later covers them from 476 down.
    c.fill(circle(420, 800, 350), hex(0x86D95F));
    // (x, y) is the top of the trunk, whose upper part the crown covers. The trunk ends at y +
    // 26s: 470 for the first tree, but 479.4 for the third, whose foot the grass hides. The trees
    // must therefore be drawn before the grass.
    auto tree = [&](float x, float y, float s) {
        c.fill(rounded_rect(x - 4 * s, y, x + 4 * s, y + 26 * s, 3 * s), hex(0x8A5A3C));
        c.fill(circle(x, y - 4 * s, 18 * s), hex(0x3FAE4E));
        c.fill(circle(x - 6 * s, y - 10 * s, 8 * s), hex(0x6CCB5F, 0.9f));
    };
    tree(96, 444, 1.0f);
    tree(124, 452, 0.8f);
    tree(368, 456, 0.9f);
    tree(398, 462, 0.7f);
    c.fill(rounded_rect(-10, 476, W + 10, H + 10, 0),
           vgradient(476, H, hex(0x7AD65A), hex(0x4FB648)));
    // The road: kerbs, asphalt and a dashed centre line.
    c.fill(rounded_rect(-10, 486, W + 10, 566, 0), hex(0xE9EEF3));
    // Inset 6 px above and below in the light band, which leaves the two kerbs.
    c.fill(rounded_rect(-10, 492, W + 10, 560, 0),
           vgradient(492, 560, hex(0x5B6676), hex(0x4A5463)));
    // Dashes of 34 px with 28 px gaps. The first starts at -20 and the last ends at 510, so the
    // line runs off the picture at both sides.
    for (int i = 0; i < 9; ++i) {
        const float x = -20 + i * 62.0f;
        c.fill(rounded_rect(x, 524, x + 34, 530, 3), hex(0xFFD84A));
    }
    // A car park below the grass line: bays with white lines, visible on tall phones.
    c.fill(rounded_rect(-10, 700, W + 10, H + 10, 0), hex(0x4B5563));
    c.fill(rounded_rect(-10, 694, W + 10, 702, 0), hex(0xFFD84A));
    for (int i = 0; i < 9; ++i) {
        const float x = 10 + i * 60.0f;
        c.fill(rounded_rect(x, 716, x + 6, 800, 3), hex(0xFFFFFF, 0.85f));
    }
    // Flowers on the grass.
    const float flowers[][2] = {{40, 600},  {70, 640},  {440, 610},
                                {470, 650}, {120, 672}, {380, 676}};
    for (const auto& f : flowers) {
        // Five petals 72 degrees apart. Neighbouring centres are about 7 px apart and the petals 9
        // px wide, so they overlap; the yellow disc goes on last to close the middle.
        for (int k = 0; k < 5; ++k) {
            const float a = k * 2 * kPi / 5;
            c.fill(circle(f[0] + 6 * std::cos(a), f[1] + 6 * std::sin(a), 4.5f), hex(0xFFFFFF));
        }
        c.fill(circle(f[0], f[1], 4), hex(0xFFC93C));
    }
    save(c, "UI/bg_launch.png");
}

// The hero car of the launch view, side view, facing right, 400x240.
void launch_car() {
    Canvas c(400, 240);
    c.shadow(rounded_rect(36, 204, 364, 226, 11), hex(0x0B2345, 0.35f), 8);
    const RGBA body_top = hex(0xFF6B5A), body_bottom = hex(0xE23B32);
    // Cabin with windows.
    const Sdf cabin = rounded_rect(110, 40, 292, 130, 46);
    c.fill(cabin, vgradient(40, 130, body_top, body_bottom));
    c.fill(rounded_rect(130, 58, 196, 116, 20), vgradient(58, 116, hex(0xCFF4FF), hex(0x7FD0F5)));
    c.fill(rounded_rect(206, 58, 272, 116, 20), vgradient(58, 116, hex(0xCFF4FF), hex(0x7FD0F5)));
    c.fill(rounded_rect(140, 64, 160, 110, 8), hex(0xFFFFFF, 0.45f));
    // Body.
    c.fill(rounded_rect(30, 104, 370, 196, 40), vgradient(104, 196, body_top, body_bottom));
    c.fill(rounded_rect(50, 112, 350, 130, 9), hex(0xFFFFFF, 0.28f));  // gloss
    c.fill(rounded_rect(196, 136, 226, 142, 3), hex(0x9E2520, 0.8f));  // door handle
    c.fill(rounded_rect(200, 110, 204, 190, 2), hex(0x9E2520, 0.5f));  // door seam
    // Lights and bumpers.
    c.fill(rounded_rect(342, 128, 368, 150, 10), hex(0xFFF3B0));
    c.fill(rounded_rect(30, 128, 48, 148, 8), hex(0xFFB14A));
    c.fill(rounded_rect(22, 170, 96, 186, 8), hex(0xE8EDF2));
    c.fill(rounded_rect(304, 170, 378, 186, 8), hex(0xE8EDF2));
    // Wheels.
    for (float x : {106.0f, 294.0f}) {
        // Painted last, over the body and the inner ends of the bumpers. The tyre reaches y = 228,
        // 2 px below the shape that casts the ground shadow.
        c.fill(circle(x, 190, 38), hex(0x2B2F36));
        c.fill(circle(x, 190, 20), vgradient(170, 210, hex(0xF2F5F8), hex(0xAEB8C4)));
        c.fill(circle(x, 190, 7), hex(0x5A6270));
    }
    save(c, "UI/launch_car.png");
}

// The loading indicator: a ring with a bright head fading into a tail, 128x128.
void loading_spinner() {
    Canvas c(128, 128);
    constexpr int kDots = 12;
    for (int i = 0; i < kDots; ++i) {
        const float a = -kPi / 2 + i * 2 * kPi / kDots;
        // Runs from 0 to exactly 1 at the last dot, which needs the division by kDots - 1. The
        // radius grows with it from 5 to 10 and the opacity from 0.15 to 1. The dots go clockwise
        // from the top, so the brightest ends up right beside the faintest.
        const float t = static_cast<float>(i) / (kDots - 1);
        c.fill(circle(64 + 46 * std::cos(a), 64 + 46 * std::sin(a), 5 + 5 * t),
               hex(0xFFFFFF, 0.15f + 0.85f * t));
    }
    save(c, "UI/loading_spinner.png");
}

// The steering hint's hand: a white glove pointing up with its index finger, blue outline
// and a soft shadow, 128x160; the finger tip is near the top, left of centre.
void guide_hand() {
    Canvas c(128, 160);
    // All parts are joined into one shape first, so that the shadow and the outline follow the
    // whole hand and not each finger.
    Sdf hand = unite(capsule(50, 20, 50, 96, 14),          // index finger
                     rounded_rect(36, 78, 112, 148, 24));  // palm
    hand = unite(hand, capsule(40, 112, 18, 90, 12));      // thumb
    for (float x : {70.0f, 86.0f, 100.0f})                 // the folded fingers' knuckles
        hand = unite(hand, circle(x, 84, 11));
    c.shadow(offset(hand, 4, 8), hex(0x000000, 0.3f), 6);
    // Painted before the white hand, so only the 5 px outside it remain visible as the outline.
    c.fill(grow(hand, 5), kBlueDeep);
    c.fill(hand, vgradient(6, 150, hex(0xFFFFFF), hex(0xDDE9F7)));
    c.fill(capsule(45, 28, 45, 62, 4), hex(0xFFFFFF, 0.8f));  // gloss on the finger
    // The creases stand midway between the knuckles at 70, 86 and 100.
    for (float x : {78.0f, 93.0f})
        c.fill(capsule(x, 90, x, 104, 2.2f), hex(0x9DB3CF));  // creases between fingers
    save(c, "UI/guide_hand.png");
}

// One mission point: a white disc in a deep blue rim with an inner well, 96x96; the
// check mark drawn over it is tinted by the game.
void mission_slot() {
    Canvas c(96, 96);
    c.shadow(circle(48, 52, 42), hex(0x000000, 0.28f), 4);
    c.fill(circle(48, 48, 42), kBlueDeep);
    // Radius 35 inside the rim's 42 leaves 7 px of blue, and the gradient runs over exactly the
    // disc's height, 48 - 35 to 48 + 35.
    c.fill(circle(48, 48, 35), vgradient(13, 83, hex(0xFFFFFF), hex(0xD3E2F5)));
    c.fill(ring(48, 48, 35, 3), hex(0x0B2345, 0.18f));
    save(c, "UI/mission_slot.png");
}

// The mission banner: an orange ribbon with folded tails and a light top edge, 560x140,
// text-free (the game writes "PART n" over it).
void mission_ribbon() {
    Canvas c(560, 140);
    const RGBA fold = hex(0xB8560A);
    // The fifth corner, (40, 80), lies inwards of the outer edge and gives the swallow-tail notch.
    // The right tail is the mirror image, each x being 560 minus the left one's.
    Sdf left_tail = polygon({{8, 40}, {90, 40}, {90, 120}, {8, 120}, {40, 80}});
    Sdf right_tail = polygon({{552, 40}, {470, 40}, {470, 120}, {552, 120}, {520, 80}});
    c.shadow(offset(unite(left_tail, right_tail), 0, 6), hex(0x000000, 0.25f), 5);
    c.fill(left_tail, vgradient(40, 120, hex(0xE8761A), fold));
    c.fill(right_tail, vgradient(40, 120, hex(0xE8761A), fold));
    // The dark triangles are the folds between the body and the tails. Their top edges and the
    // tails' inner ends lie behind the body, which is why the body is drawn afterwards.
    c.fill(polygon({{70, 104}, {90, 120}, {90, 104}}), hex(0x7A3504));
    c.fill(polygon({{490, 104}, {470, 120}, {470, 104}}), hex(0x7A3504));
    Sdf body = rounded_rect(60, 12, 500, 106, 18);
    c.shadow(offset(body, 0, 6), hex(0x000000, 0.3f), 6);
    c.fill(grow(body, 4), hex(0xC75B00));
    c.fill(body, vgradient(12, 106, kYellow, kOrange));
    c.fill(rounded_rect(76, 20, 484, 50, 14), hex(0xFFFFFF, 0.25f));
    save(c, "UI/mission_ribbon.png");
}

// The broken-heart emoji of a crash: a red heart split by a white zigzag, 128x128.
void emoji_heart_break() {
    Canvas c(128, 128);
    Sdf heart = unite(unite(circle(44, 48, 28), circle(84, 48, 28)),
                      polygon({{18, 60}, {110, 60}, {64, 112}}));
    // The crack is cut from the top layer only, so the dark red layer beneath, which covers the
    // whole heart, shows through it.
    Sdf crack =
        polygon({{60, 22}, {72, 22}, {58, 50}, {76, 66}, {60, 112}, {54, 108}, {64, 68}, {46, 52}});
    c.shadow(offset(heart, 0, 5), hex(0x000000, 0.25f), 4);
    c.fill(grow(heart, 3), hex(0x8E1022));
    c.fill(subtract(heart, crack), vgradient(20, 112, hex(0xFF7A85), hex(0xE8283C)));
    c.fill(circle(40, 40, 8), hex(0xFFFFFF, 0.5f));
    save(c, "Effect/emoji_heart_break.png");
}

}  // namespace

// Exit status 0 means every step reported success, 1 that the fonts could not be read or a picture
// failed, and 2 that arguments are missing.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_art OUT_DIR FONT_DIR\n");
        return 2;
    }
    g_out = argv[1];
    const std::string fonts = argv[2];
    Font latin(fonts + "/Comfortaa-Bold.ttf");
    Font cjk(fonts + "/DroidSansFallbackFull.ttf");
    // Both fonts are checked before anything is drawn, so a wrong font directory leaves the
    // existing pictures untouched.
    if (!latin.ok() || !cjk.ok()) {
        std::fprintf(stderr, "cannot read the fonts in %s\n", fonts.c_str());
        return 1;
    }
    logos(latin, cjk);
    button("button_green", hex(0x7EE36B), hex(0x3DB34E), hex(0x23813A));
    button("button_orange", hex(0xFFC24A), hex(0xFF8A1F), hex(0xC75B00));
    button("button_blue", hex(0x6CC8FF), hex(0x2F8CF0), hex(0x1C5AA8));
    button("button_red", hex(0xFF8A80), hex(0xF0473C), hex(0xA92A22));
    button("button_grey", hex(0xD5DEE8), hex(0xA9B6C6), hex(0x7A8797));
    button("button_purple", hex(0xC49BFF), hex(0x8C5CF0), hex(0x5E36B0));
    panels();
    icons();
    joystick();
    steering_wheel("steer_default", hex(0x2E323A), hex(0x2F8CF0));
    steering_wheel("steer_pro", hex(0x2A1E1E), hex(0xF0473C));
    launch_background();
    launch_car();
    loading_spinner();
    guide_hand();
    mission_slot();
    mission_ribbon();
    emoji_heart_break();
    // Reports only success or failure and so adds at most one, while the draw_ functions below
    // return numbers that are added up.
    if (!result_art(g_out, latin, cjk)) ++g_failures;
    g_failures += draw_menu_art(g_out);
    g_failures += draw_lot_art(g_out);
    // Takes this file's save(), so what it writes through it goes below g_out and its failed
    // writes are counted in g_failures directly.
    settings_art(save);
    g_failures += draw_shop_art(g_out);
    g_failures += draw_world_art(g_out);
    // The count is reduced to 0 or 1, because many systems keep only the low eight bits of an exit
    // status and 256 failures would look like success.
    return g_failures == 0 ? 0 : 1;
}
