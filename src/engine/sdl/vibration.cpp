/*
 * Asks the callback for the current gamepad on each call, so a pad plugged in or removed in
 * between is picked up, and rumbles both its motors at equal strength.
 */
#include "engine/sdl/vibration.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

void SdlVibrator::vibrate(float seconds, float strength) {
    SDL_GameController* pad = gamepad_ ? gamepad_() : nullptr;
    if (!pad) {
        log_debug("Vibrate: no gamepad, nothing to rumble");
        return;
    }
    // Both inputs are clamped before the integer casts: strength 0.5 becomes 32767, 0.4 seconds
    // becomes 400 ms, and longer requests stop at 10 seconds.
    auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF);
    auto ms = static_cast<Uint32>(std::clamp(seconds, 0.0f, 10.0f) * 1000);
    if (SDL_GameControllerRumble(pad, level, level, ms) != 0) {
        log_debug(std::string("Vibrate: gamepad cannot rumble: ") + SDL_GetError());
        return;
    }
    ++rumbles_;
}

}  // namespace engine
