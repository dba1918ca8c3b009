#include "menu_art.h"

#include <cstdio>
#include <filesystem>

#include "canvas.h"

namespace art {

namespace {

const RGBA kWhite = hex(0xFFFFFF);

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

struct Face {
    RGBA top, bottom, lip;
};

// A round button face, 160x172: a disc with a darker lip below it, a white rim and a
// gloss across its top; the icon is drawn over it by the template.
void round_button(Output& out, const std::string& name, Face f) {
    Canvas c(160, 172);
    c.shadow(circle(80, 94, 72), hex(0x000000, 0.3f), 6);
    c.fill(circle(80, 90, 72), f.lip);
    c.fill(circle(80, 80, 72), kWhite);
    c.fill(circle(80, 80, 64), vgradient(16, 144, f.top, f.bottom));
    c.fill(subtract(circle(80, 80, 56), offset(circle(80, 80, 64), 0, 26)), hex(0xFFFFFF, 0.24f));
    out.save(c, name);
}

// A level tile, 144x152: a rounded square with a lip, a white rim and a gloss; the
// number is written over it by the game.
void level_tile(Output& out, const std::string& name, Face f, bool rim = true) {
    Canvas c(144, 152);
    c.shadow(rounded_rect(6, 16, 138, 148, 34), hex(0x000000, 0.28f), 5);
    c.fill(rounded_rect(6, 14, 138, 146, 34), f.lip);
    c.fill(rounded_rect(6, 4, 138, 136, 34), rim ? kWhite : f.lip);
    c.fill(rounded_rect(13, 11, 131, 129, 28), vgradient(11, 129, f.top, f.bottom));
    c.fill(rounded_rect(22, 17, 122, 56, 18), hex(0xFFFFFF, 0.22f));
    out.save(c, name);
}

// The menu's title ribbon: a deep blue band with folded tails and a light top edge,
// 600x150, text-free (the game writes "LEVEL n" over it).
void title_ribbon(Output& out) {
    Canvas c(600, 150);
    const RGBA tail_top = hex(0x2467C4), tail_bottom = hex(0x163F7E);
    Sdf left_tail = polygon({{8, 44}, {96, 44}, {96, 128}, {8, 128}, {42, 86}});
    Sdf right_tail = polygon({{592, 44}, {504, 44}, {504, 128}, {592, 128}, {558, 86}});
    c.shadow(offset(unite(left_tail, right_tail), 0, 6), hex(0x000000, 0.25f), 5);
    c.fill(left_tail, vgradient(44, 128, tail_top, tail_bottom));
    c.fill(right_tail, vgradient(44, 128, tail_top, tail_bottom));
    c.fill(polygon({{72, 112}, {96, 128}, {96, 112}}), hex(0x0B2345));
    c.fill(polygon({{528, 112}, {504, 128}, {504, 112}}), hex(0x0B2345));
    Sdf body = rounded_rect(64, 12, 536, 112, 20);
    c.shadow(offset(body, 0, 6), hex(0x000000, 0.3f), 6);
    c.fill(grow(body, 5), kWhite);
    c.fill(body, vgradient(12, 112, hex(0x63C2FF), hex(0x2F8CF0)));
    c.fill(rounded_rect(80, 20, 520, 52, 14), hex(0xFFFFFF, 0.25f));
    out.save(c, "menu_ribbon");
}

// Page arrows: a bold white chevron, 128x128, pointing left or right.
void arrow(Output& out, const std::string& name, bool right) {
    Canvas c(128, 128);
    const float tip = right ? 92 : 36, back = right ? 44 : 84;
    Sdf chevron = unite(capsule(back, 26, tip, 64, 13), capsule(tip, 64, back, 102, 13));
    c.shadow(offset(chevron, 0, 5), hex(0x000000, 0.28f), 4);
    c.fill(chevron, kWhite);
    out.save(c, name);
}

// The pointer of the menu's "tap to play" hint: a ring of ripples around a tap point,
// 160x160, white, under the hand.
void tap_ripple(Output& out) {
    Canvas c(160, 160);
    c.fill(ring(80, 80, 70, 6), hex(0xFFFFFF, 0.35f));
    c.fill(ring(80, 80, 48, 7), hex(0xFFFFFF, 0.6f));
    c.fill(circle(80, 80, 24), hex(0xFFFFFF, 0.85f));
    c.fill(ring(80, 80, 24, 3), hex(0x1C4E9A, 0.35f));
    out.save(c, "tap_ripple");
}

}  // namespace

int draw_menu_art(const std::string& out_dir) {
    Output out{out_dir};
    round_button(out, "button_round_blue", {hex(0x6CC8FF), hex(0x2F8CF0), hex(0x1C5AA8)});
    round_button(out, "button_round_orange", {hex(0xFFC24A), hex(0xFF8A1F), hex(0xC75B00)});
    level_tile(out, "level_tile", {hex(0x6CC8FF), hex(0x2F8CF0), hex(0x1C5AA8)});
    level_tile(out, "level_tile_current", {hex(0xFFC24A), hex(0xFF8A1F), hex(0xC75B00)});
    level_tile(out, "level_tile_locked", {hex(0xC3CEDB), hex(0x98A6B8), hex(0x6F7C8D)}, false);
    title_ribbon(out);
    arrow(out, "icon_arrow_left", false);
    arrow(out, "icon_arrow_right", true);
    tap_ripple(out);
    return out.failures;
}

}  // namespace art
