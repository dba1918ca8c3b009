#pragma once
// The screen (window or offscreen surface) in pixels, origin bottom-left.

namespace engine {

struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct Screen {
    int width = 720;
    int height = 1280;
    // The part of the screen not covered by notches or system bars.
    PixelRect safe_area{0, 0, 720, 1280};
    float dpi = 160;

    void resize(int w, int h) {
        width = w;
        height = h;
        safe_area = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    }
};

}  // namespace engine
