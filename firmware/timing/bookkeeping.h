// Hourly and daily bookkeeping driven by the clock's minute and hour flags, the hourly record
// check, and the walker reset that returns counters and EEPROM areas to a fresh walker's.
#pragma once

#include "device/machine.h"

constexpr u32 FRESH_CLOCK_SECONDS = 220'924'800;  // a whole number of days: the clock reads 00:00:00

// Consumes the minute, hour and day flags of clock_change_flags unless bookkeeping is
// suspended (system_flags bit 5).
void run_bookkeeping(Machine& machine);

// Hourly, while awake: repairs the two-byte record at EEPROM 0x0080/0x0180 and sets or
// clears the low-level indicator from the host's read_level.
void run_hourly_check(Machine& machine);

// Empties the walker's counters and records: partly (keeping the step, hour, clock and day
// counts) or fully; clear_holdings also empties the flag bytes and special holdings.
void reset_walker(Machine& machine, bool clear_holdings, bool full);
