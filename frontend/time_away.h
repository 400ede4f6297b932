// Time away: the real time that passed while a walker was closed. A pedometer's clock keeps
// running in the pocket, so a front end that opens a walker runs that time before the user
// sees it: its clock agrees with the real one again, days change and its history moves on.
// Both front ends measure the gap from the wall-clock time the state was saved at.
#pragma once

#include <string>

#include "device/machine.h"

// A gap of a year or more is taken as a clock set wrong rather than a walker left in a drawer.
constexpr u64 LONGEST_TIME_AWAY_MS = 366ull * 24 * 3600 * 1000;

// One slice of time away: a whole number of ticks (a multiple of 125 ms), and long enough that
// a sleeping walker's month runs in a few hundred slices.
constexpr u32 TIME_AWAY_SLICE_MS = 60000;

enum class TimeAwayKind {
    none,             // nothing to run: saved just now, or the state doesn't say when
    forward,          // `ms` of real time to run
    clock_went_back,  // the computer's clock reads `ms` before the save: nothing runs
    too_long,         // `ms`, a year or more: nothing runs
};

struct TimeAway {
    TimeAwayKind kind = TimeAwayKind::none;
    u64 ms = 0;
};

// Both times in milliseconds since 1970 UTC.
TimeAway measure_time_away(u64 saved_at_ms, u64 now_ms);

// Runs min(owed_ms, TIME_AWAY_SLICE_MS) of device time and returns the milliseconds run. The
// walker is left alone meanwhile: no buttons (the caller's to release), and its infrared port
// hears nothing and sends nowhere, as when it lay in a drawer. However the time is sliced, a
// walker ends in the same state as one run in small steps (the firmware tick runs the same
// events and passes whatever the length of a call; whole ticks lose nothing).
u32 run_time_away_slice(Machine& machine, u64 owed_ms);

// "42 s", "12 min", "8 h 12 min", "3 days 4 h": how long, in the words both front ends show.
std::string describe_duration(u64 ms);
