// One host call: converts elapsed milliseconds to ticks, runs device time forward event by
// event with a pass of the current main loop after each, then composes the frame.
#pragma once

#include "device/machine.h"

void firmware_tick(Machine& machine, u32 elapsed_ms);
