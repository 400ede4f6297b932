// The infrared connection loop: one step per pass of the firmware tick while main_mode is
// 0x08D6. It returns when its next wait would pass `target`; the tick then runs time on to
// the target.
#pragma once

#include "device/machine.h"

void ir_connection_loop(Machine& machine, u64 target);
