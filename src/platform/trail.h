#pragma once
// The trail-drawing component: a ribbon left behind a moving node while it emits.
#include "engine/render/trail_renderer.h"
