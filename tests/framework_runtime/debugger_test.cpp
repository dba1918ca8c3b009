// The debugger window: nothing at all headless, drawn over the frame on a real GL context
// (SDL's offscreen driver) only while switched on.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "framework/runtime/debugger_component.h"

namespace {

TEST(Debugger, HeadlessItDoesNothingWhateverTheSwitch) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "SDL video was started by an earlier test";
    engine::World world;
    auto& debugger = world.create_node("Framework").add_component<fw::DebuggerComponent>();
    EXPECT_EQ(world.service<fw::DebuggerComponent>(), &debugger);
    debugger.set_active_window(true);
    for (int i = 0; i < 3; ++i) world.frame(1.0 / 60);
    EXPECT_EQ(debugger.drawn_frames(), 0u);
    debugger.destroy();
    world.frame(0);
    EXPECT_EQ(world.service<fw::DebuggerComponent>(), nullptr);
}

// An offscreen SDL window with a current GLES 3 context, and the three GL calls the test
// needs, looked up through SDL. Made once and kept until the process ends: tearing the GL
// driver down unloads it, and what it still holds then shows up as leaks it owns.
struct OffscreenGl {
    static constexpr int kSize = 640;
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);

    static OffscreenGl* get() {
        static OffscreenGl* gl = make();
        return gl;
    }
    static OffscreenGl* make() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_Window* window =
            SDL_CreateWindow("debugger test", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL);
        SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) return nullptr;
        auto* gl = new OffscreenGl{window, context};
        gl->clear_color = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
        gl->clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
        gl->read_pixels = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
        return gl->clear_color && gl->clear && gl->read_pixels ? gl : nullptr;
    }
    void clear_white() {
        SDL_GL_MakeCurrent(window, context);
        clear_color(1, 1, 1, 1);
        clear(0x00004000);  // GL_COLOR_BUFFER_BIT
    }
    // The red channel at (x, y) from the top-left.
    int red_at(int x, int y) {
        unsigned char rgba[4] = {};
        read_pixels(x, kSize - 1 - y, 1, 1, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */,
                    rgba);
        return rgba[0];
    }

    SDL_Window* window;
    SDL_GLContext context;
    ClearColor clear_color = nullptr;
    Clear clear = nullptr;
    ReadPixels read_pixels = nullptr;
};

TEST(DebuggerOnGl, TheWindowIsDrawnOverTheFrameOnlyWhileActive) {
    OffscreenGl* gl = OffscreenGl::get();
    if (!gl) GTEST_SKIP() << "no offscreen GLES 3 context: " << SDL_GetError();
    constexpr int kSize = OffscreenGl::kSize;
    auto red_at = [gl](int x, int y) { return gl->red_at(x, y); };
    engine::World world;
    auto& debugger = world.create_node("Framework").add_component<fw::DebuggerComponent>();
    auto frame = [&] {
        gl->clear_white();
        world.frame(1.0 / 60);
    };
    frame();
    EXPECT_EQ(debugger.drawn_frames(), 0u) << "off by default";
    EXPECT_EQ(red_at(100, 100), 255);

    debugger.set_active_window(true);
    frame();
    frame();
    ASSERT_EQ(debugger.drawn_frames(), 2u);
    EXPECT_LT(red_at(100, 100), 128) << "the dark window covers the top-left";
    EXPECT_EQ(red_at(kSize - 10, kSize - 10), 255) << "and leaves the rest of the frame";

    debugger.set_active_window(false);
    frame();
    EXPECT_EQ(debugger.drawn_frames(), 2u);
    EXPECT_EQ(red_at(100, 100), 255);
}

}  // namespace
