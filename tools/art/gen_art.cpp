// Generates the game's pictures (logo, buttons, panels, icons, joystick, steering wheels,
// launch background) into assets/MainGame/Textures. Usage: gen_art OUT_DIR FONT_DIR
// The results are committed; run it again after changing a picture here.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "canvas.h"

using namespace art;

namespace {

const RGBA kBlueDeep = hex(0x1C4E9A);
const RGBA kBlue = hex(0x2F8CF0);
const RGBA kBlueLight = hex(0x63C2FF);
const RGBA kYellow = hex(0xFFD84A);
const RGBA kOrange = hex(0xFF9A1F);
const RGBA kWhite = hex(0xFFFFFF);
const RGBA kShadow = hex(0x0B2345, 0.35f);

std::string g_out;
int g_failures = 0;

void save(const Canvas& c, const std::string& name) {
    const std::string path = g_out + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!c.save_png(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        ++g_failures;
    }
}

constexpr float kPi = 3.14159265f;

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
    const float r = size * 0.24f;
    c.shadow(offset(rounded_rect(x, y, x + size, y + size, r), 0, size * 0.05f), kShadow,
             size * 0.06f);
    c.fill(rounded_rect(x, y, x + size, y + size, r), kWhite);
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
    const float w = latin.measure("P", s.size);
    latin.draw(c, "P", x + (size - w) * 0.5f, y + size * 0.02f, s);
}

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
    {
        Canvas c(820, 300);
        badge(c, latin, 20, 40, 220);
        latin.draw(c, "Park", 270, 10, logo_style(132, kWhite, hex(0xDDEEFF)));
        latin.draw(c, "Pilot", 300, 140, logo_style(132, kYellow, kOrange));
        save(c, "UI/logo_en.png");
    }
    {
        Canvas c(820, 300);
        badge(c, latin, 20, 40, 220);
        cjk.draw(c, "泊车领航", 270, 40, logo_style(130, kYellow, kOrange));
        TextStyle small = logo_style(58, kWhite, hex(0xDDEEFF));
        latin.draw(c, "ParkPilot", 300, 200, small);
        save(c, "UI/logo_cn.png");
    }
}

// A rounded button face with a darker lip below it (sliced: keep 44 px borders).
void button(const std::string& name, RGBA top, RGBA bottom, RGBA lip) {
    Canvas c(192, 112);
    c.shadow(rounded_rect(6, 14, 186, 108, 42), hex(0x000000, 0.25f), 6);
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
        c.fill(rounded_rect(3, 3, 253, 53, 25), hex(0x000000, 0.2f));
        save(c, "UI/bar_bg.png");
    }
    {
        Canvas c(256, 56);
        c.fill(rounded_rect(4, 4, 252, 52, 24), vgradient(4, 52, kYellow, kOrange));
        c.fill(rounded_rect(14, 8, 242, 24, 8), hex(0xFFFFFF, 0.45f));
        save(c, "UI/bar_fill.png");
    }
    {
        Canvas c(256, 56);
        c.fill(rounded_rect(4, 4, 252, 52, 24), vgradient(4, 52, hex(0x7CE07A), hex(0x33A852)));
        c.fill(rounded_rect(14, 8, 242, 24, 8), hex(0xFFFFFF, 0.45f));
        save(c, "UI/bar_fill_green.png");
    }
}

void icons() {
    auto white_icon = [&](const std::string& name, const Sdf& shape) {
        Canvas c(128, 128);
        c.shadow(offset(shape, 0, 5), hex(0x000000, 0.28f), 4);
        c.fill(shape, kWhite);
        save(c, "UI/" + name + ".png");
    };
    {  // gear
        Sdf g = circle(64, 64, 38);
        for (int i = 0; i < 8; ++i) {
            const float a = i * kPi / 4;
            g = unite(g, capsule(64, 64, 64 + 46 * std::cos(a), 64 + 46 * std::sin(a), 10));
        }
        white_icon("icon_settings", subtract(g, circle(64, 64, 16)));
    }
    white_icon("icon_home", unite(polygon({{64, 16}, {116, 62}, {12, 62}}),
                                  subtract(rounded_rect(28, 56, 100, 112, 8),
                                           rounded_rect(54, 78, 74, 112, 4))));
    {  // replay: an open ring with an arrow head
        Sdf r = subtract(ring(64, 66, 36, 16), polygon({{64, 66}, {128, 0}, {128, 60}}));
        r = unite(r, polygon({{92, 8}, {112, 46}, {74, 44}}));
        white_icon("icon_replay", r);
    }
    white_icon("icon_next", polygon({{40, 18}, {104, 64}, {40, 110}}));
    white_icon("icon_close", unite(capsule(30, 30, 98, 98, 12), capsule(98, 30, 30, 98, 12)));
    white_icon("icon_back",
               unite(capsule(40, 64, 96, 64, 11), polygon({{16, 64}, {58, 28}, {58, 100}})));
    white_icon("icon_lock",
               unite(subtract(ring(64, 52, 28, 13), rounded_rect(0, 52, 128, 128, 0)),
                     subtract(rounded_rect(24, 52, 104, 114, 14), capsule(64, 74, 64, 92, 7))));
    white_icon("icon_video",
               unite(rounded_rect(10, 34, 88, 98, 14), polygon({{84, 66}, {120, 38}, {120, 94}})));
    white_icon("icon_shop", unite(unite(polygon({{14, 26}, {114, 36}, {100, 82}, {30, 82}}),
                                        unite(circle(40, 104, 11), circle(92, 104, 11))),
                                  capsule(8, 20, 24, 24, 6)));
    white_icon("icon_check", unite(capsule(22, 66, 52, 96, 12), capsule(52, 96, 108, 34, 12)));
    white_icon("icon_sound",
               unite(polygon({{16, 46}, {42, 46}, {72, 18}, {72, 110}, {42, 82}, {16, 82}}),
                     subtract(ring(70, 64, 40, 10), rounded_rect(0, 0, 84, 128, 0))));
    white_icon("icon_vibrate",
               unite(rounded_rect(40, 14, 88, 114, 12),
                     unite(capsule(20, 40, 20, 88, 6), capsule(108, 40, 108, 88, 6))));
    white_icon("icon_levels",
               unite(unite(rounded_rect(14, 14, 58, 58, 10), rounded_rect(70, 14, 114, 58, 10)),
                     unite(rounded_rect(14, 70, 58, 114, 10), rounded_rect(70, 70, 114, 114, 10))));
    {
        Canvas c(128, 128);
        const auto pts = star_points(64, 68, 60, 27);
        c.shadow(offset(polygon(pts), 0, 5), hex(0x000000, 0.25f), 4);
        c.fill(grow(polygon(pts), 4), hex(0xE07B00));
        c.fill(polygon(pts), vgradient(10, 120, hex(0xFFEE70), hex(0xFFB300)));
        c.fill(polygon(star_points(60, 60, 26, 12)), hex(0xFFFFFF, 0.35f));
        save(c, "UI/star_full.png");
    }
    {
        Canvas c(128, 128);
        const auto pts = star_points(64, 68, 60, 27);
        c.fill(grow(polygon(pts), 4), hex(0x4A5B72, 0.9f));
        c.fill(polygon(pts), vgradient(10, 120, hex(0x9FB0C6), hex(0x74859C)));
        save(c, "UI/star_empty.png");
    }
    {
        Canvas c(128, 128);
        c.shadow(circle(64, 68, 58), hex(0x000000, 0.25f), 5);
        c.fill(circle(64, 64, 58), hex(0xD98A00));
        c.fill(circle(64, 60, 54), vgradient(6, 114, hex(0xFFE45C), hex(0xFFB000)));
        c.fill(ring(64, 60, 42, 5), hex(0xE59A00, 0.8f));
        c.fill(polygon(star_points(64, 62, 28, 12)), hex(0xFFF3B0));
        save(c, "UI/coin.png");
    }
    {
        Canvas c(128, 128);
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

void steering_wheel(const std::string& name, RGBA rim, RGBA accent) {
    Canvas c(256, 256);
    c.shadow(ring(128, 134, 100, 30), hex(0x000000, 0.3f), 6);
    c.fill(ring(128, 128, 100, 30), vgradient(20, 236, hex(0x4A4F5A), rim));
    c.fill(ring(128, 128, 112, 4), hex(0xFFFFFF, 0.15f));
    // Spokes and the hub.
    c.fill(capsule(40, 140, 216, 140, 15), rim);
    c.fill(capsule(128, 140, 128, 222, 15), rim);
    c.fill(circle(128, 140, 40), vgradient(100, 180, hex(0x5A606C), hex(0x22252B)));
    c.fill(circle(128, 140, 22), accent);
    c.fill(rounded_rect(116, 24, 140, 46, 6), accent);  // the top-centre mark
    save(c, name + ".png");
}

void launch_background() {
    Canvas c(360, 640);
    c.fill(rounded_rect(-10, -10, 370, 650, 0), vgradient(0, 640, hex(0x52C1FF), hex(0xBFEFFF)));
    auto cloud = [&](float x, float y, float s) {
        Sdf k = unite(unite(circle(x, y, 22 * s), circle(x + 26 * s, y - 10 * s, 28 * s)),
                      unite(circle(x + 56 * s, y, 22 * s),
                            rounded_rect(x - 10 * s, y, x + 70 * s, y + 18 * s, 9 * s)));
        c.fill(k, hex(0xFFFFFF, 0.85f));
    };
    cloud(40, 110, 1.0f);
    cloud(230, 70, 0.8f);
    cloud(250, 200, 1.2f);
    c.fill(circle(60, 760, 330), hex(0x7ED957));
    c.fill(circle(330, 800, 340), hex(0x5CC44A));
    // The car park: asphalt with white bay lines.
    c.fill(rounded_rect(-20, 520, 380, 700, 0), hex(0x4B5563));
    for (int i = 0; i < 6; ++i)
        c.fill(rounded_rect(10 + i * 62.0f, 540, 16 + i * 62.0f, 620, 3), hex(0xFFFFFF, 0.9f));
    c.fill(rounded_rect(-20, 512, 380, 524, 0), hex(0xFFD84A));
    save(c, "UI/bg_launch.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_art OUT_DIR FONT_DIR\n");
        return 2;
    }
    g_out = argv[1];
    const std::string fonts = argv[2];
    Font latin(fonts + "/Comfortaa-Bold.ttf");
    Font cjk(fonts + "/DroidSansFallbackFull.ttf");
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
    return g_failures == 0 ? 0 : 1;
}
