#pragma once
// The settings dialog's pictures: the switch in its on and off states and the rate-us star.
#include <functional>
#include <string>

#include "canvas.h"

namespace art {

// Draws each picture and hands it to `save` with its name below the textures folder.
void settings_art(const std::function<void(const Canvas&, const std::string& name)>& save);

}  // namespace art
