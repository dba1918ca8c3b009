#pragma once
// The application framework as the game may use it.
#include "framework/core/params.h"
