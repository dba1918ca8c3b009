#pragma once
// The analytics SDK: builder with options, start with the API key, events.
#include "sdk/trackers.h"
