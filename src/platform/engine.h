#pragma once
// The engine as the game may use it: nodes and components, the world and its clocks,
// routines, input, layers, the screen, templates, scenes, assets and the log.
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/json_value.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/core/scenes.h"
#include "engine/core/screen.h"
#include "engine/core/templates.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/sdl/vibration.h"
