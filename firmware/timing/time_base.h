// Device time and its event scheduler. Time counts ticks of 1/32768 s; three periodic
// sources feed the scheduler: 16 Hz motion sampling, the quarter-second clock and the
// sound timer. The scheduler runs time forward event by event and stops whenever an event
// needs a pass of the firmware logic.
#pragma once

#include "device/machine.h"

constexpr u64 TICKS_PER_SECOND = 32768;
constexpr u64 SAMPLE_PERIOD_TICKS = 2048;   // 1/16 s
constexpr u64 QUARTER_PERIOD_TICKS = 8192;  // 1/4 s

// Clock event bits of pending_events and event_mask (bit 1 is raised on odd quarters but
// never enabled).
constexpr u8 CLOCK_EVENT_QUARTER = 0x01;
constexpr u8 CLOCK_EVENT_ODD_QUARTER = 0x02;
constexpr u8 CLOCK_EVENT_SECOND = 0x04;
constexpr u8 CLOCK_EVENT_MINUTE = 0x08;
constexpr u8 CLOCK_EVENT_HOUR = 0x10;
constexpr u8 CLOCK_EVENTS_AFTER_SET = 0x1C;  // second, minute, hour

// clock_change_flags bits, raised here and by the hourly work, consumed by the
// bookkeeping.
constexpr u8 CLOCK_CHANGE_MINUTE = 0x01;
constexpr u8 CLOCK_CHANGE_HOUR = 0x02;
constexpr u8 CLOCK_CHANGE_DAY = 0x04;

// Host milliseconds to ticks; the remainder is dropped on every call, so device time runs
// slightly slow against host time (a 16 ms call advances 524 ticks, not 524.288).
u64 ms_to_ticks(u32 elapsed_ms);

// BCD helpers of the running clock.
u8 to_bcd(u8 binary);           // 0–99
u8 bcd_increment(u8 bcd);       // low digit 9 carries into the high digit

// Runs device time toward `target`. Returns 1 with `now` at the tick of the event that
// needs a pass, or 0 with `now` = target (never moved backwards) when none lies at or
// before it. sample_wakes: sampling events cause passes (only in the walking loop).
int advance_time(Machine& machine, u64 target, bool sample_wakes);

// Consumes pending_events into device RAM: redraw request, second counters and countdowns,
// the shown time and the minute and hour flags for the bookkeeping.
void run_clock_events(Machine& machine);

// Sets the running clock from a seconds count: both copies of the time, the quarter phase
// and the next quarter event; clears pending events and enables second, minute and hour.
// clock_seconds in RAM is the caller's to store.
void set_clock(Machine& machine, u32 seconds);
