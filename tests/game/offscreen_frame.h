#pragma once
// The form fixture drawn for real: SDL's offscreen driver at 720x1280 (or the size a
// derived fixture sets in frameWidth/frameHeight before SetUp) with the GLES3
// backend, a UI camera over a course-green background, the UI root canvas, and helpers
// to read the frame back, save it as PNG and look at its pixels. Skips where no GL
// context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/gles_backend.h"
#include "engine/render/renderer.h"
#include "engine/sdl/screenshot.h"
#include "engine/sdl/window.h"
#include "support/test_folder.h"
#include "ui_form_fixture.h"

namespace game_test {

constexpr int kFrameWidth = 720, kFrameHeight = 1280;

// One screen a render test draws: its size, notch and language.
struct RenderCase {
    const char* name;
    int width, height;
    int notch;             // pixels of the screen's top outside the safe area
    const char* language;  // the shipped dictionary, or null for the keys themselves
};

// Test names show the case's name, not its bytes.
inline void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.name;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    int saturation() const { return std::max({r, g, b}) - std::min({r, g, b}); }
    int brightness() const { return std::min({r, g, b}); }
    int distance(const Rgb& o) const {
        return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b);
    }
};

class OffscreenFormTest : public UIFormTest {
  protected:
    // Derived fixtures call this first and stop when it skipped.
    void SetUp() override {
        engine::WindowOptions o;
        o.width = frameWidth;
        o.height = frameHeight;
        o.offscreen = true;
        window = engine::SdlWindow::create(o);
        if (!window) GTEST_SKIP() << "no offscreen GL context";
        backend = engine::GlesBackend::create();
        if (!backend) GTEST_SKIP() << "no GLES 3 backend";
        UIFormTest::SetUp();
    }
    // The screen, renderer, UI system and UI camera are there before GF starts and fits them.
    void AddFrameworkParts() override {
        UIFormTest::AddFrameworkParts();
        window->update_screen(world.screen());
        world.set_assets(&pictures);
        renderer = std::make_unique<engine::Renderer>(world, std::move(backend));
        uiSystem = std::make_unique<engine::UiSystem>(world);

        camera = AddUICamera(world, *ui);
        camera->background_color = engine::Color(0.42f, 0.62f, 0.47f);  // a grass-green course
    }
    void TearDown() override {
        if (!window) return;
        UIFormTest::TearDown();
        uiSystem.reset();
        renderer.reset();
        window.reset();
    }

    // Draws a frame and reads it back into `pixels`.
    void Draw() {
        world.frame(1.0 / 60);
        int w = 0, h = 0;
        ASSERT_TRUE(renderer->read_screen(pixels, w, h));
        ASSERT_EQ(w, frameWidth);
        ASSERT_EQ(h, frameHeight);
    }
    // Saves the frame read last as `name`.png in the test's own folder.
    void Save(const std::string& name) {
        const std::string png = shots.file(name + ".png");
        ASSERT_TRUE(engine::save_png(png, pixels, frameWidth, frameHeight));
        std::printf("%s saved to %s\n", name.c_str(), png.c_str());
    }
    // The pixel at a screen point (origin bottom-left).
    Rgb At(float x, float y) const {
        const int px = std::clamp(static_cast<int>(x), 0, frameWidth - 1);
        const int py = std::clamp(frameHeight - 1 - static_cast<int>(y), 0, frameHeight - 1);
        const size_t i = (static_cast<size_t>(py) * frameWidth + px) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // The pixel at fractions (fx, fy) of the node's rect on screen.
    Rgb AtRect(engine::Node& node, float fx, float fy) const {
        const auto corners = engine::rect_of(node)->world_corners();
        const engine::Vec3 lo = camera->world_to_screen_point(corners[0]);
        const engine::Vec3 hi = camera->world_to_screen_point(corners[2]);
        return At(lo.x + (hi.x - lo.x) * fx, lo.y + (hi.y - lo.y) * fy);
    }

    int frameWidth = kFrameWidth, frameHeight = kFrameHeight;
    engine::FileAssetSource pictures{std::string(PP_SOURCE_DIR) + "/assets"};
    std::unique_ptr<engine::SdlWindow> window;
    std::unique_ptr<engine::RenderBackend> backend;  // until the renderer takes it
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::UiSystem> uiSystem;
    engine::Camera* camera = nullptr;
    std::vector<uint8_t> pixels;
    testsupport::TestFolder shots;  // the frames saved, for a look
};

}  // namespace game_test
