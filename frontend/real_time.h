// Runs device time against real time. Real time comes in whole milliseconds to the firmware
// tick without losing the fractions of a tick that each tick's conversion drops (a 16 ms
// slice is 524.288 ticks and runs 524), so the walker's clock keeps real time however finely
// the front end slices it. A pass may also run past its tick's target (the infrared
// connection's random waits, up to 1,440 ticks): the clock charges what the tick really ran
// and hands out no more device time until real time has caught up, so device time never
// stays ahead of real time and a wait costs real time as it does on the device.
#pragma once

#include "device/machine.h"

struct RealTimeClock {
    double real_ms = 0.0;  // real time received since the start
    u64 ticks_run = 0;     // device ticks run since the start, waits past a target included
};

// Adds `elapsed_ms` of real time (fractions allowed; negative or not-a-number counts as 0)
// and returns the whole milliseconds to pass to firmware_tick now: 0 while device time is
// still ahead. What they don't cover (less than two milliseconds) is owed to the next call.
u32 real_time_step(RealTimeClock& clock, double elapsed_ms);

// Charges the ticks a firmware tick really ran: `machine.now` after the tick minus before.
void real_time_charge(RealTimeClock& clock, u64 ticks_run);

// True while device time is ahead of real time: a pass waited past its tick's target and
// real time has not caught up with it yet.
bool device_time_ahead(const RealTimeClock& clock);

// One firmware tick for `elapsed_ms` of real time, charged with what it ran.
void run_real_time(RealTimeClock& clock, Machine& machine, double elapsed_ms);
