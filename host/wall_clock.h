// The computer's wall clock, in the unit the save state dates itself in.
#pragma once

#include "device/machine.h"

// Milliseconds since 1970 UTC; 0 on a clock set before then.
u64 wall_clock_ms();
