// One host call: converts elapsed milliseconds to ticks, runs device time forward event by
// event with a pass of the current main loop after each, then hands out the frame if the
// display changed (the contract is written at HostServices::frame_out).
#pragma once

#include "device/machine.h"

void firmware_tick(Machine& machine, u32 elapsed_ms);
