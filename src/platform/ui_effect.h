#pragma once
// The UI effect component that greys an image by a factor (0 full colour, 1 grey).
#include "engine/ui/ui_effect.h"
