/*
 * Drains SDL's event queue once per poll and turns each event into calls on Input or into the
 * pause, resume and quit callbacks. poll pulls the events and handle does the translating, with
 * the two key maps, to_screen and stick as its converters. State kept between events decides what
 * counts: which finger is the pointer, which pad is open, and whether the application is already
 * paused or quitting. Positions are scaled by the shared Screen, which handle also has updated
 * when the window changes size.
 */
#include "engine/sdl/sdl_input.h"

#include <SDL.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/sdl/window.h"

namespace engine {

namespace {

// Keys without a case give Key::Unknown, which handle drops. Both Enter keys share one value.
Key map_key(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_w:
            return Key::W;
        case SDLK_a:
            return Key::A;
        case SDLK_s:
            return Key::S;
        case SDLK_d:
            return Key::D;
        case SDLK_p:
            return Key::P;
        case SDLK_r:
            return Key::R;
        case SDLK_m:
            return Key::M;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_TAB:
            return Key::Tab;
        default:
            break;
    }
    // F-keys are mapped by offset, so Key::F1 to Key::F12 must stay consecutive and in order: F3
    // is SDLK_F1 + 2 and becomes Key::F1 + 2.
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    return Key::Unknown;
}

// Pad buttons reuse keyboard keys, so code that reads Key::Enter or the arrows serves both
// devices. Press and release both go through this map and therefore name the same key.
Key map_button(uint8_t b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
            return Key::Back;
        case SDL_CONTROLLER_BUTTON_A:
            return Key::Enter;
        case SDL_CONTROLLER_BUTTON_START:
            return Key::P;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return Key::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return Key::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return Key::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return Key::Right;
        default:
            return Key::Unknown;
    }
}

}  // namespace

SdlInput::SdlInput(const SdlWindow& window, Screen& screen) : window_(window), screen_(screen) {
    // Touches arrive as finger events; SDL's copies of them as mouse events would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // With this hint Android's back button arrives as an SDLK_AC_BACK key event, which map_key
    // turns into Key::Back, instead of SDL's default handling leaving the app.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
}

SdlInput::~SdlInput() {
    // The pad is closed before its subsystem quits. With fewer than two polls the subsystem was
    // not started here, so there is nothing to quit.
    if (pad_) SDL_GameControllerClose(pad_);
    if (pads_started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// On a 450x800 window with a 900x1600 drawable, the point (100, 200) scales by 2 and flips to
// (200, 1600 - 400) = (200, 1200).
Vec2 SdlInput::to_screen(int x, int y) const {
    // Window coordinates (top-left origin) to drawable pixels (bottom-left origin).
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_.handle(), &ww, &wh);
    // A window side of 0 would divide by zero, so the scale falls back to 1.
    float sx = ww > 0 ? static_cast<float>(screen_.width) / ww : 1;
    float sy = wh > 0 ? static_cast<float>(screen_.height) / wh : 1;
    return {x * sx, screen_.height - y * sy};
}

float SdlInput::stick(int16_t raw) const {
    // The raw range is lopsided: -32768 / 32767 is slightly below -1, so it is clamped to keep the
    // result within -1..1.
    float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    float a = std::abs(v);
    // With the default dead zone of 0.15, a deflection of 0.1 gives 0, 0.575 gives 0.425 / 0.85 =
    // 0.5, and full deflection still gives 1. The sign is put back at the end.
    if (a < stick_dead_zone) return 0;
    // Rescaled so the axis leaves the dead zone at 0 instead of jumping.
    return std::copysign((a - stick_dead_zone) / (1 - stick_dead_zone), v);
}

// Reading clears the flag, so several F12 presses between two calls yield one screenshot.
bool SdlInput::take_screenshot_request() {
    bool r = screenshot_;
    screenshot_ = false;
    return r;
}

void SdlInput::poll(Input& input, uint64_t) {
    // Gamepad support starts at the second frame's input: its device scan (udev on Linux)
    // takes milliseconds the first frame should not wait for. Pads already plugged in
    // arrive as added devices then.
    if (!pads_started_ && ++polls_ > 1) {
        // Set before the attempt, so a failed start is logged once and not tried again every
        // frame.
        pads_started_ = true;
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            log_warning(std::string("No gamepad support: ") + SDL_GetError());
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, input);
}

void SdlInput::handle(const SDL_Event& e, Input& input) {
    // Minimising and going to the background can both report the same change. Comparing with
    // paused_ collapses repeats, so each callback runs once per real transition, and the state is
    // already updated when it runs.
    auto pause = [this](bool p) {
        if (p == paused_) return;
        paused_ = p;
        if (p && on_paused) on_paused();
        if (!p && on_resumed) on_resumed();
    };
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            // Closing and terminating may both arrive; on_quit runs for the first one, and quit_
            // then stays set.
            if (!quit_ && on_quit) on_quit();
            quit_ = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            pause(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            pause(false);
            break;
        case SDL_WINDOWEVENT:
            // On a size change update_screen asks for the drawable size itself, because the event
            // carries window units, which differ from pixels on high-DPI screens. Later pointer
            // positions use the new size.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                pause(true);
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                pause(false);
            else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                window_.update_screen(screen_);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL makes from touches carry SDL_TOUCH_MOUSEID and are skipped,
            // since the finger events below already cover them.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                input.apply(InputEvent::pointer_down(to_screen(e.button.x, e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                input.apply(InputEvent::pointer_up(to_screen(e.button.x, e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                input.apply(InputEvent::pointer_move(to_screen(e.motion.x, e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger coordinates are fractions of the window with y down, so they scale straight
            // to drawable pixels: y = 0.25 on a screen 800 high becomes 600 from the bottom.
            Vec2 p{e.tfinger.x * screen_.width, (1 - e.tfinger.y) * screen_.height};
            // The first finger down claims the pointer. While it is held, another finger's down,
            // move and up events match neither branch and are dropped.
            if (e.type == SDL_FINGERDOWN && finger_ < 0) {
                finger_ = e.tfinger.fingerId;
                input.apply(InputEvent::pointer_down(p));
            } else if (e.tfinger.fingerId == finger_) {
                if (e.type == SDL_FINGERUP) {
                    // Releasing the claim lets the next finger that goes down become the pointer;
                    // one already resting on the screen does not take over by moving.
                    finger_ = -1;
                    input.apply(InputEvent::pointer_up(p));
                } else {
                    input.apply(InputEvent::pointer_move(p));
                }
            }
            break;
        }
        case SDL_KEYDOWN:
            // Auto-repeat is dropped, so holding a key gives one key_down.
            if (!e.key.repeat) {
                Key k = map_key(e.key.keysym.sym);
                // F12 both raises the screenshot flag and reaches Input as an ordinary key.
                if (k == Key::F12) screenshot_ = true;
                if (k != Key::Unknown) input.apply(InputEvent::key_down(k));
            }
            break;
        case SDL_KEYUP: {
            Key k = map_key(e.key.keysym.sym);
            if (k != Key::Unknown) input.apply(InputEvent::key_up(k));
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (!pad_) {
                // For an added device, `which` is a device index, while the removal event carries
                // an instance id. The instance id is stored now so that the removal can be matched
                // to this pad. A second pad is not opened while one is in use.
                pad_ = SDL_GameControllerOpen(e.cdevice.which);
                if (pad_) {
                    pad_id_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
                    log_info(std::string("Gamepad connected: ") + SDL_GameControllerName(pad_));
                }
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad_ && e.cdevice.which == pad_id_) {
                SDL_GameControllerClose(pad_);
                pad_ = nullptr;
                pad_id_ = -1;
                // A removed pad sends no more motion, so the axes are zeroed here; otherwise they
                // would keep the last deflection.
                input.apply(InputEvent::set_axis("Horizontal", 0));
                input.apply(InputEvent::set_axis("Vertical", 0));
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            // Up on the stick is negative in SDL, so Vertical is negated: a raw -32768 becomes +1.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                input.apply(InputEvent::set_axis("Horizontal", stick(e.caxis.value)));
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)  // SDL: down is positive
                input.apply(InputEvent::set_axis("Vertical", -stick(e.caxis.value)));
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Key k = map_button(e.cbutton.button);
            if (k == Key::Unknown) break;
            input.apply(e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::key_down(k)
                                                           : InputEvent::key_up(k));
            break;
        }
        default:
            break;
    }
}

}  // namespace engine
