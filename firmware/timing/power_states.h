// The walker's three power states (activity_flags bits 3–4): 0 asleep, 1 awake with the
// display off, 2 display on; and the moves between them.
#pragma once

#include "device/machine.h"

constexpr u8 POWER_ASLEEP = 0;
constexpr u8 POWER_AWAKE = 1;
constexpr u8 POWER_DISPLAY_ON = 2;

u8 power_state(const Machine& machine);
void set_power_state(Machine& machine, u8 state);

// Starts the 16 Hz sampling event if it is off (first event one sample period from now).
void start_sampling(Machine& machine);

// While asleep: wakes the walker (state 1) when the sample just stored differs from the
// previous one by more than 30 over the three axes.
void test_motion_wake(Machine& machine);

// Centre held for 8 passes: display on (state 2), a walk-event roll due.
void switch_display_on(Machine& machine);
// display_timeout ran out: display off (state 1), centre wake arming cleared.
void switch_display_off(Machine& machine);
// awake_timeout ran out: sound and sampling stopped, quarter events no longer wake (state 0).
void fall_asleep(Machine& machine);

