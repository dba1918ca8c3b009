#pragma once
// The fixture of the engine_sdl tests that draw for real: a world, an offscreen window
// with a GL context (SDL's offscreen driver) and the GLES3 renderer of the world on it.
// Where no GL context or no GLES 3 backend can be had the test is skipped.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/core/world.h"
#include "engine/render/gles_backend.h"
#include "engine/render/renderer.h"
#include "engine/sdl/window.h"

namespace engine {

class OffscreenWindowTest : public ::testing::Test {
  protected:
    // Opens a `width` x `height` window and, with `render`, the renderer; skips the test when
    // it cannot (the caller returns when IsSkipped()).
    void OpenWindow(int width, int height, bool render = true) {
        WindowOptions o;
        o.width = width;
        o.height = height;
        o.offscreen = true;
        window = SdlWindow::create(o);
        if (!window) GTEST_SKIP() << "no offscreen GL context";
        if (!render) return;
        auto backend = GlesBackend::create();
        if (!backend) GTEST_SKIP() << "no GLES 3 backend";
        window->update_screen(world.screen());
        renderer = std::make_unique<Renderer>(world, std::move(backend));
    }
    // The renderer goes before the world's nodes, the GL context last.
    void TearDown() override {
        renderer.reset();
        world.destroy_all();
        window.reset();
    }

    World world;
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<Renderer> renderer;
};

}  // namespace engine
