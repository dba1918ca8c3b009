#pragma once
// Device vibration: a gamepad's rumble where one is connected, otherwise nothing (logged
// at debug level, so headless runs and desktops without a pad stay quiet).
#include <functional>

struct _SDL_GameController;

namespace engine {

class Vibrator {
  public:
    virtual ~Vibrator() = default;
    // Vibrates for `seconds` at `strength` (0..1).
    virtual void vibrate(float seconds = 0.4f, float strength = 1.0f) = 0;
};

class SdlVibrator : public Vibrator {
  public:
    // `gamepad` gives the current pad (it may change or be null from call to call).
    explicit SdlVibrator(std::function<_SDL_GameController*()> gamepad)
        : gamepad_(std::move(gamepad)) {}
    void vibrate(float seconds = 0.4f, float strength = 1.0f) override;
    int rumbles() const { return rumbles_; }  // successful rumbles so far

  private:
    std::function<_SDL_GameController*()> gamepad_;
    int rumbles_ = 0;
};

}  // namespace engine
