// This computer's local time as the walker's clock: seconds since 2000-01-01 00:00 local time,
// what a peer sets the walker's clock to.
#pragma once

#include "device/machine.h"

u32 walker_clock_now();
