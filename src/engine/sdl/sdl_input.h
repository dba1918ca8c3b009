#pragma once
// The SDL event pump as an input source. Each frame it drains SDL's events into the
// world's Input: the mouse and the first finger on a touch screen are the primary pointer
// (later fingers are ignored until the first lifts); keys map onto engine::Key (Escape and
// the Android back key are the back key, a gamepad's B button too); a gamepad's left stick
// feeds the axes "Horizontal" and "Vertical" (-1..1, up and right positive, with a dead
// zone). Window and application events reach the callbacks. F12 asks for a screenshot.
// Positions are converted to drawable pixels with the origin at the bottom-left.
#include <cstdint>
#include <functional>

#include "engine/core/input.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

struct Screen;
class SdlWindow;

class SdlInput : public InputSource {
  public:
    // `screen` is resized when the window is; both must outlive this object.
    SdlInput(const SdlWindow& window, Screen& screen);
    ~SdlInput() override;

    void poll(Input& input, uint64_t frame) override;

    // Application state (the app wires them to the game's pause / exit handling).
    std::function<void()> on_paused;   // minimised or sent to the background
    std::function<void()> on_resumed;  // restored or back in the foreground
    std::function<void()> on_quit;     // window closed or the system asks to quit

    bool quit_requested() const { return quit_; }
    // F12 went down since the last call (a screenshot is wanted).
    bool take_screenshot_request();
    // The first open gamepad (for rumble), or nullptr.
    _SDL_GameController* gamepad() const { return pad_; }

    // Below this stick deflection (0..1) an axis reads 0.
    float stick_dead_zone = 0.15f;

    // Turns one SDL event into input (public so tests can feed synthetic events).
    void handle(const SDL_Event& e, Input& input);

  private:
    Vec2 to_screen(int x, int y) const;
    float stick(int16_t raw) const;

    const SdlWindow& window_;
    Screen& screen_;
    _SDL_GameController* pad_ = nullptr;
    int32_t pad_id_ = -1;
    int64_t finger_ = -1;  // the finger that is the primary pointer, -1 when none
    bool quit_ = false;
    bool screenshot_ = false;
    bool paused_ = false;
    bool pads_started_ = false;  // the gamepad subsystem is running
    int polls_ = 0;
};

}  // namespace engine
