#pragma once
// The on-screen joystick control: base, handle, dead zone, direction highlights, two axes
// in -1..1 published by the joystick's name ("Steer.Horizontal", "Steer.Vertical").
#include "engine/ui/joystick.h"
