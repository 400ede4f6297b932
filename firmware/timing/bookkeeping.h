// Hourly and daily bookkeeping driven by the clock's minute and hour flags, and the walker
// reset that returns counters and EEPROM areas to a fresh walker's.
#pragma once

#include "device/machine.h"

constexpr u16 DAILY_HISTORY = 0xCEF0;  // EEPROM: seven u32 BE step counts, most recent first
constexpr u16 PARTNER_HISTORY = 0xDE24;  // EEPROM: ten records of 548 bytes
constexpr u16 PARTNER_RECORD_LENGTH = 548;
constexpr u32 FRESH_CLOCK_SECONDS = 220'924'800;  // a whole number of days: the clock reads 00:00:00
constexpr u8 JOURNAL_KIND_HOURLY = 27;

// Consumes the minute, hour and day flags of clock_change_flags unless bookkeeping is
// suspended (system_flags bit 5).
void run_bookkeeping(Machine& machine);

// Empties the walker's counters and records: partly (keeping the step, hour, clock and day
// counts) or fully; clear_holdings also empties the flag bytes and special holdings.
void reset_walker(Machine& machine, bool clear_holdings, bool full);
