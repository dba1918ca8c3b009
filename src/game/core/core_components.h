#pragma once
// The game's scene components by name, so that the launch scene and templates can name
// them: "GF", "UserDataComponent", "ScreenSizeFitter" (fields "designWidth",
// "designHeight") and "LocalizationTextMesh" (field "mKey").
#include "platform/engine.h"

namespace game {

void RegisterCoreComponents(engine::ComponentRegistry& registry);

}  // namespace game
