// The infrared connection: its start, and the loop that runs as the main loop while
// main_mode is 0x08D6. The loop advertises, frames the received bytes into packets by 5 ticks
// of silence, verifies them and hands them to the commands, re-advertises after silences and
// ends the connection on time-outs, bad packets and overflow.
#pragma once

#include "device/machine.h"

constexpr u8 IR_RESULT_BY_COMMAND = 0;
constexpr u8 IR_RESULT_NOTHING_HEARD = 1;
constexpr u8 IR_RESULT_LOST = 2;  // silence after something was heard, or too many bad packets
constexpr u8 IR_RESULT_ABORTED = 3;
constexpr u8 IR_RESULT_NO_COMPANION = 4;     // refusals of a walker-to-walker exchange
constexpr u8 IR_RESULT_ALREADY_VISITED = 5;
constexpr u8 IR_RESULT_EVENT_RECEIVED_BEFORE = 6;
constexpr u8 IR_RESULT_REFUSED = 7;
constexpr u8 IR_RESULT_OVERFLOW = 8;

// Link states (ir_link_state).
constexpr u8 LINK_ADVERTISING = 1;
constexpr u8 LINK_REQUEST_SENT = 2;
constexpr u8 LINK_RESPONDER = 3;
constexpr u8 LINK_INITIATOR = 4;

// Holds the scheduler's events, prepares the connection variables, sends the advertisement
// and switches main_mode to the connection loop.
void ir_connection_start(Machine& machine);

// Runs the connection until its next wait would pass `target` or the connection ends.
void ir_connection_loop(Machine& machine, u64 target);

// (now − ir_time_base) modulo 65536: the connection's own clock.
u16 connection_time(const Machine& machine);
