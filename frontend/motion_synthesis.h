// The accelerometer's readings: 1 g reads 64 on each axis, in a signed byte.
//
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

// The reading of a measured acceleration in m/s² (a phone's sensor, gravity included):
// rounded to the nearest step, clamped to the signed byte; not-a-number reads 0.
MotionSample motion_from_acceleration(double x, double y, double z);
