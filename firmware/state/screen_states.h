// The screen state with its numbers, and the return to the home screen: the part
// of the screens' navigation that the connection end and the walk records use as well.
#pragma once

#include "device/machine.h"

namespace screen {

constexpr u8 home = 0;
constexpr u8 menu = 1;
constexpr u8 item_search = 2;
constexpr u8 encounter_search = 3;
constexpr u8 encounter = 4;
constexpr u8 encounter_missed = 6;
constexpr u8 slot_replace = 7;
constexpr u8 profile = 8;
constexpr u8 settings = 9;
constexpr u8 inventory = 10;
constexpr u8 received_items = 11;
constexpr u8 event_message = 12;
constexpr u8 peer_visit = 13;
constexpr u8 comm_error = 14;
constexpr u8 comm_arrival = 15;
constexpr u8 comm_departure = 16;
constexpr u8 comm_gift = 17;
constexpr u8 self_test = 22;
constexpr u8 motion_test = 23;
constexpr u8 motion_test_failed = 24;

}  // namespace screen

u8 screen_state(const Machine& machine);
void set_screen_state(Machine& machine, u8 state);

// The common return to the home screen: companion back at x = 32, no sound by itself.
void go_home(Machine& machine);
