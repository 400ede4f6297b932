// Holding a tapped key long enough for the walker to see it. The walker reads its buttons on
// its own passes, and turns its display on only after the centre button has been held for
// about half a second; a person taps. So every button key keeps its button down for at least
// 0.1 s of device time, and a key pressed while the display is off (or the walker asleep)
// keeps it down until the display is on or 0.6 s have passed, whichever comes first.
#pragma once

#include "device/machine.h"

constexpr u64 SHORTEST_PRESS_TICKS = 32768 / 10;  // ticks of 1/32768 s
constexpr u64 WAKE_HOLD_TICKS = 32768 * 6 / 10;

struct WakeHold {
    u8 held = 0;       // HOST_BUTTON_* bits kept down by the hold
    u8 released = 0;   // of those, the ones whose key has already come up
    u64 shortest = 0;  // device time before which nothing is let go
    u64 longest = 0;   // device time at which everything is let go
};

// A button key went down (the caller has set its bit in machine.buttons).
void start_wake_hold(WakeHold& hold, const Machine& machine, u8 button);

// A button key came up. Returns true when the hold keeps the button down for now, false when
// the caller should release it at once.
bool keep_held_after_release(WakeHold& hold, u8 button);

// After each firmware tick: lets go of the held buttons whose keys are already up once the
// shortest press is over and the display is on, or once the longest hold is over.
void update_wake_hold(WakeHold& hold, Machine& machine);

inline bool wake_hold_active(const WakeHold& hold) { return hold.held != 0; }
