#pragma once
// The tweening library: tweens, sequences, eases, clocks, kill by target, shakes.
#include "tween/ease.h"
#include "tween/tween.h"
