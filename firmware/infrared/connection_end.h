// The end of a connection: sound off, the pending action (walk start or end, gifts, resets,
// factory tests) with the screen that shows it, or the result screen; then back to the
// walking loop with the scheduler's events released.
#pragma once

#include "device/machine.h"

constexpr u8 IR_NOTHING_PENDING = 0xFF;

void end_connection(Machine& machine);
// Sets ir_result, then ends the connection.
void end_connection_with(Machine& machine, u8 result);
