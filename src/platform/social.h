#pragma once
// The social-network SDK: initialise only.
#include "sdk/trackers.h"
