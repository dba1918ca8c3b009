#include "settings_art.h"

#include <cmath>
#include <vector>

namespace art {

namespace {

// The switch: a pill-shaped track 240x128 with a round knob. On, the track is the green of
// the positive buttons and the knob sits right; off, it is the grey of the negative
// buttons and the knob sits left. Shown at half size (120x64 canvas units).
void switch_picture(const std::function<void(const Canvas&, const std::string&)>& save,
                    const std::string& name, bool on) {
    Canvas c(240, 128);
    const RGBA top = on ? hex(0x7EE36B) : hex(0xD5DEE8);
    const RGBA bottom = on ? hex(0x3DB34E) : hex(0xA9B6C6);
    const RGBA lip = on ? hex(0x23813A) : hex(0x7A8797);
    c.fill(rounded_rect(8, 14, 232, 120, 53), lip);
    c.fill(rounded_rect(8, 8, 232, 114, 53), vgradient(8, 114, top, bottom));
    // Inner shade along the top edge: the track reads as a groove.
    c.fill(subtract(rounded_rect(8, 8, 232, 114, 53), rounded_rect(8, 16, 232, 122, 53)),
           hex(0x000000, 0.12f));
    const float knobX = on ? 172 : 68;
    c.shadow(circle(knobX, 66, 44), hex(0x000000, 0.3f), 6);
    c.fill(circle(knobX, 61, 45), vgradient(16, 106, hex(0xFFFFFF), hex(0xDCE6F2)));
    c.fill(ring(knobX, 61, 43, 3), hex(0xFFFFFF, 0.9f));
    c.fill(circle(knobX - 10, 48, 16), hex(0xFFFFFF, 0.55f));
    save(c, "UI/" + name + ".png");
}

// A white five-pointed star in the style of the other white icons (128x128).
void star_icon(const std::function<void(const Canvas&, const std::string&)>& save) {
    constexpr float kPi = 3.14159265f;
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + i * kPi / 5;
        const float r = i % 2 == 0 ? 58.f : 26.f;
        points.push_back({64 + r * std::cos(a), 68 + r * std::sin(a)});
    }
    Canvas c(128, 128);
    const Sdf star = polygon(points);
    c.shadow(offset(star, 0, 5), hex(0x000000, 0.28f), 4);
    c.fill(star, hex(0xFFFFFF));
    save(c, "UI/icon_star.png");
}

}  // namespace

void settings_art(const std::function<void(const Canvas&, const std::string&)>& save) {
    switch_picture(save, "switch_on", true);
    switch_picture(save, "switch_off", false);
    star_icon(save);
}

}  // namespace art
