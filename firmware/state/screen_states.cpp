/*
 * Reads and writes the screen number in RAM, and resets the home screen's event and companion
 * fields before switching to it.
 */
#include "firmware/state/screen_states.h"

#include "device/address_access.h"
#include "device/ram_map.h"

namespace {

constexpr u8 HOME_COMPANION_X = 32;

}  // namespace

u8 screen_state(const Machine& machine) { return ram_read(machine, ram::screen_state); }
void set_screen_state(Machine& machine, u8 state) { device_write(machine, ram::screen_state, state); }

void go_home(Machine& machine) {
    device_write(machine, home_ram::event_kind, 0);
    device_write(machine, home_ram::event_calls_left, 0);
    device_write(machine, home_ram::companion_x, HOME_COMPANION_X);
    // Clears the low three bits and keeps the upper five, so 0x1D becomes 0x18.
    device_write(machine, home_ram::companion_walk, ram_read(machine, home_ram::companion_walk) & 0xF8);
    set_screen_state(machine, screen::home);
}
