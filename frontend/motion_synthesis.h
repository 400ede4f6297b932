// The synthesised accelerometer of the still / walking / running modes: a smooth periodic
// signal that depends only on device time and the mode, so it is the same in every front end,
// in headless runs and after a restore.
#pragma once

#include "device/machine.h"

struct MotionSample {
    i8 x, y, z;  // 1 g reads 64
};

// z swings at the step rate (2 Hz walking, 2.5 Hz running) around 64, x at half of it;
// standing still gives 0, 0, 64.
MotionSample synthesised_motion(i32 motion_mode, u64 now);
