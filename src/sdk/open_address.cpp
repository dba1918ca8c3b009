/*
 * Hands an address to SDL_OpenURL and maps its zero-on-success result to true, logging SDL's error
 * otherwise.
 */
#include "sdk/open_address.h"

#include <SDL.h>

#include "engine/core/log.h"

namespace sdk {

bool OpenAddress(const std::string& address) {
    if (SDL_OpenURL(address.c_str()) == 0) return true;
    engine::log_warning("Cannot open '" + address + "': " + SDL_GetError());
    return false;
}

}  // namespace sdk
