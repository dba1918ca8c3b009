// SDL events into engine input: synthetic events pushed into SDL's queue (offscreen video
// driver) and drained by SdlInput as a frame's input source. Skipped where SDL cannot make
// an offscreen window.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/sdl/sdl_input.h"
#include "engine/sdl/vibration.h"
#include "engine/sdl/window.h"

namespace engine {
namespace {

// Feeds hand-made SDL events through the real SDL queue and checks what Input reports after each
// frame. The static builders fill in an event, frame() queues a batch and begins one input frame,
// and the registered SdlInput source drains the queue into Input during that call. Press and
// release queries hold for a single frame while held state lasts, so tests check right after the
// frame that carried the event. SetUp must build the window first, then the screen, then the
// source, and TearDown undoes this in reverse.
class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowOptions o;
        o.width = 200;
        o.height = 400;
        o.offscreen = true;
        window = SdlWindow::create(o);
        // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does,
        // with sdl null.
        if (!window) GTEST_SKIP() << "no offscreen SDL window";
        window->update_screen(screen);
        sdl = std::make_unique<SdlInput>(*window, screen);
        input.add_source(sdl.get());
        // Making the window can queue events of its own; dropping them leaves the first frame with
        // only what the test pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // Input was given a raw pointer, so the source is taken out before it is destroyed. The
        // window goes last because the source was built on it.
        if (sdl) input.remove_source(sdl.get());
        sdl.reset();
        window.reset();
    }

    // Pushes the events, then runs one input frame that drains them.
    void frame(std::initializer_list<SDL_Event> events = {}) {
        // The loop copies each event because initializer_list elements are const and SDL_PushEvent
        // takes a non-const pointer. SDL copies it into the queue, so the local may go.
        for (SDL_Event e : events) SDL_PushEvent(&e);
        input.begin_frame(++frame_no);
    }
    // Coordinates are window pixels with y counted from the top. Motion and button events use
    // different members of the SDL_Event union, hence the branch.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    // Finger coordinates are fractions of the window from 0 to 1, with y from the top, not pixels.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode k, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    static SDL_Event pad_axis(Uint8 axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = axis;
        e.caxis.value = value;
        return e;
    }
    static SDL_Event pad_button(Uint32 type, Uint8 button) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.button = button;
        return e;
    }
    static SDL_Event window_event(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }

    Screen screen;
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<SdlInput> sdl;
    Input input;
    uint64_t frame_no = 0;
};

// SDL_WasInit returns the mask of running subsystems, so 0 means gamepad support is off. The test
// destroys the source itself to see the shutdown, and TearDown then finds sdl null and skips the
// removal.
TEST_F(SdlInputTest, GamepadSupportStartsAtTheSecondFrameAndStopsWithTheInput) {
    // The first frame does not wait for the gamepad scan; pads are known from the next one.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    frame();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    frame();
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    input.remove_source(sdl.get());
    sdl.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

TEST_F(SdlInputTest, MouseIsThePointerWithTheOriginAtTheBottomLeft) {
    ASSERT_EQ(screen.width, 200);
    ASSERT_EQ(screen.height, 400);
    frame({mouse(SDL_MOUSEBUTTONDOWN, 50, 100)});
    EXPECT_TRUE(input.pointer_down());
    // The y axis is flipped against the height of 400: 400 - 100 = 300, and the later move to 90
    // gives 310.
    EXPECT_EQ(input.pointer_position(), Vec2(50, 300));
    frame({mouse(SDL_MOUSEMOTION, 60, 90)});
    EXPECT_TRUE(input.pointer_held());
    EXPECT_EQ(input.pointer_position(), Vec2(60, 310));
    frame({mouse(SDL_MOUSEBUTTONUP, 60, 90)});
    EXPECT_TRUE(input.pointer_up());
    EXPECT_FALSE(input.pointer_held());
    // SDL's mouse copies of touches are not a second pointer.
    frame({mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID)});
    EXPECT_FALSE(input.pointer_down());
}

TEST_F(SdlInputTest, TheFirstFingerIsThePrimaryPointerUntilItLifts) {
    frame({finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f)});
    EXPECT_TRUE(input.pointer_down());
    // A quarter of 200 by 400 is (50, 100) from the top left, which flips to (50, 300).
    EXPECT_EQ(input.pointer_position(), Vec2(50, 300));
    // A second finger neither presses, moves nor releases the pointer.
    frame({finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f)});
    EXPECT_FALSE(input.pointer_down());
    EXPECT_EQ(input.pointer_position(), Vec2(50, 300));
    frame({finger(SDL_FINGERUP, 8, 0.8f, 0.8f)});
    EXPECT_FALSE(input.pointer_up());
    EXPECT_TRUE(input.pointer_held());
    frame({finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f)});
    EXPECT_EQ(input.pointer_position(), Vec2(100, 200));
    frame({finger(SDL_FINGERUP, 7, 0.5f, 0.5f)});
    EXPECT_TRUE(input.pointer_up());
    // Once it lifted, the next finger to go down is the pointer.
    frame({finger(SDL_FINGERDOWN, 8, 0.5f, 0.0f)});
    EXPECT_TRUE(input.pointer_down());
    // A y of 0 is the top edge, so it flips to the full height of 400.
    EXPECT_EQ(input.pointer_position(), Vec2(100, 400));
}

TEST_F(SdlInputTest, KeysMapOntoEngineKeysAndEscapeAndAndroidBackAreTheBackKey) {
    struct Case {
        SDL_Keycode sdl;
        Key want;
        bool back;
    };
    const Case cases[] = {
        {SDLK_ESCAPE, Key::Escape, true},
        {SDLK_AC_BACK, Key::Back, true},
        {SDLK_LEFT, Key::Left, false},
        {SDLK_RIGHT, Key::Right, false},
        {SDLK_UP, Key::Up, false},
        {SDLK_DOWN, Key::Down, false},
        {SDLK_w, Key::W, false},
        {SDLK_a, Key::A, false},
        {SDLK_s, Key::S, false},
        {SDLK_d, Key::D, false},
        {SDLK_KP_ENTER, Key::Enter, false},
        {SDLK_F3, Key::F3, false},
    };
    // All cases share one Input, so each ends with a key-up; a key left held would carry over into
    // the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sdl));
        frame({key(SDL_KEYDOWN, c.sdl)});
        EXPECT_TRUE(input.key_down(c.want));
        EXPECT_EQ(input.back_pressed(), c.back);
        frame({key(SDL_KEYDOWN, c.sdl, true)});  // auto-repeat is not a new press
        EXPECT_FALSE(input.key_down(c.want));
        EXPECT_TRUE(input.key_held(c.want));
        frame({key(SDL_KEYUP, c.sdl)});
        EXPECT_TRUE(input.key_up(c.want));
        EXPECT_FALSE(input.key_held(c.want));
    }
    frame({key(SDL_KEYDOWN, SDLK_F12)});
    // Taking the request also clears it, so the second call returns false with no frame in
    // between.
    EXPECT_TRUE(sdl->take_screenshot_request());
    EXPECT_FALSE(sdl->take_screenshot_request());  // once per press
}

// Stick values are scaled to -1..1, cut by a dead zone of 0.15, and the rest is stretched back to
// full range. So 3000 is about 0.09 and reads 0, while -16384 is 0.5 and reads 0.35 / 0.85, about
// 0.41. Vertical changes sign because SDL counts down as positive.
TEST_F(SdlInputTest, GamepadStickFeedsTheAxesAndButtonsActAsKeys) {
    struct Case {
        Uint8 axis;
        Sint16 value;
        const char* name;
        float want;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, "Horizontal", 1},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, "Horizontal", -1},
        {SDL_CONTROLLER_AXIS_LEFTX, 3000, "Horizontal", 0},  // inside the dead zone
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, "Vertical", -1},  // pushed down reads down
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, "Vertical", 1},
        {SDL_CONTROLLER_AXIS_LEFTY, -16384, "Vertical", (0.5f - 0.15f) / 0.85f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.value);
        frame({pad_axis(c.axis, c.value)});
        // The tolerance takes up the small difference between dividing by 32767 and by 32768.
        EXPECT_NEAR(input.axis(c.name), c.want, 1e-3);
    }
    frame({pad_button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B)});
    EXPECT_TRUE(input.back_pressed());
    // Both events land in one frame: button B lets go of Key::Back while the D-pad presses
    // Key::Left, so neither may disturb the other.
    frame({pad_button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_B),
           pad_button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT)});
    EXPECT_TRUE(input.key_held(Key::Left));
    EXPECT_FALSE(input.key_held(Key::Back));
}

TEST_F(SdlInputTest, PauseResumeAndQuitReachTheirCallbacksOnce) {
    int paused = 0, resumed = 0, quits = 0;
    sdl->on_paused = [&] { ++paused; };
    sdl->on_resumed = [&] { ++resumed; };
    sdl->on_quit = [&] { ++quits; };
    // Minimizing twice and then entering the background are three pause signals without a resume
    // between them, and they must count as one pause.
    frame({window_event(SDL_WINDOWEVENT_MINIMIZED), window_event(SDL_WINDOWEVENT_MINIMIZED)});
    frame({[] {
        SDL_Event e{};
        e.type = SDL_APP_WILLENTERBACKGROUND;
        return e;
    }()});
    EXPECT_EQ(paused, 1);
    frame({window_event(SDL_WINDOWEVENT_RESTORED)});
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(sdl->quit_requested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Two quit events in the same frame still call on_quit once, while quit_requested() stays
    // readable afterwards.
    frame({quit, quit});
    EXPECT_TRUE(sdl->quit_requested());
    EXPECT_EQ(quits, 1);
}

// Needs no window, since the vibrator gets its gamepad from the function it is given, here one
// that returns null. The log threshold is global, so the old value is saved and put back for later
// tests.
TEST(SdlVibration, WithoutAGamepadVibrationIsANoOpLoggedAtDebugLevel) {
    std::vector<std::string> lines;
    const LogLevel threshold = log_threshold();
    // Lowered first, so that debug lines are not filtered out before they reach the sink.
    set_log_threshold(LogLevel::Debug);
    const int sink = add_log_sink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Debug) lines.emplace_back(line);
    });
    SdlVibrator v([] { return nullptr; });
    v.vibrate(0.2f, 1);
    // The sink writes to the local vector by reference, so it must be removed before the test
    // returns, and before the asserts, which can return early.
    remove_log_sink(sink);
    set_log_threshold(threshold);
    EXPECT_EQ(v.rumbles(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no gamepad"), std::string::npos);
}

}  // namespace
}  // namespace engine
