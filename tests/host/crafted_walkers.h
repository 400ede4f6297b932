// Walker files in the situations the window and reset tests start from, made in process from
// the demo walker and written as the program writes them (EEPROM image, then state); and the
// part of a saved state that two runs can share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/machine.h"

// The demo walker stuck on the motion test of the factory tests (a screen without buttons, as
// a peer's factory test leaves it), saved at `eeprom_path` and beside it just now.
void write_walker_on_motion_test(const std::string& eeprom_path);

// The walker's clock in its own count (seconds since 2000 in local time), as a peer sets it
// from this computer's clock at `unix_seconds`.
u32 walker_clock_at(std::int64_t unix_seconds);

// The demo walker asleep, its state saved `days` ago, its clock then agreeing with this
// computer's. Returns the wall-clock time of that save, in ms since 1970.
u64 write_walker_saved_days_ago(const std::string& eeprom_path, int days);

// A saved state without its saved-at record: what two runs that did the same leave alike
// (the wall-clock time of their saves differs).
std::vector<u8> without_saved_at(std::vector<u8> state);
