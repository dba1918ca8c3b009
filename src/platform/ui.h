#pragma once
// The engine's UI widgets as the game may use them: rect transforms, canvases and the
// canvas scaler, canvas groups, images, text labels, buttons, toggles, sliders, scroll
// views, layout, the raycaster and the safe area.
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/pointer_bot.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
