// The one way a front end changes the walker's motion (keys, input script, page buttons).
#pragma once

#include "device/machine.h"

constexpr i32 MOTION_STILL = 0;
constexpr i32 MOTION_WALKING = 1;
constexpr i32 MOTION_RUNNING = 2;

// Sets motion_mode. A sleeping walker samples its accelerometer only once a second and the
// synthesised walk repeats every half second, so walking alone would never wake it; so when
// the mode goes from still to walking or running while sampling is off, the host also raises
// wake_request, as the accelerometer's own motion alert would.
void change_motion_mode(Machine& machine, i32 mode);
