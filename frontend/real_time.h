// Hands real time to the firmware tick in whole milliseconds without losing the fractions of
// a tick that each tick's conversion drops (a 16 ms slice is 524.288 ticks and runs 524), so
// the walker's clock keeps real time however finely the front end slices it.
#pragma once

#include "device/machine.h"

struct RealTimeClock {
    double real_ms = 0.0;  // real time received since the start
    u64 ticks_given = 0;   // device ticks the returned milliseconds run
};

// Adds `elapsed_ms` of real time (fractions allowed; negative or not-a-number counts as 0)
// and returns the whole milliseconds to pass to firmware_tick now; what they don't cover
// (less than two milliseconds) is owed to the next call.
u32 real_time_step(RealTimeClock& clock, double elapsed_ms);
