// The window's side of time away (frontend/time_away.h): when a walker is opened, the real
// time since its state was saved runs at full speed before the user gets the walker, a
// little at a time so that the window stays live, with a progress line for long gaps.
#pragma once

#include <optional>
#include <string>

#include "device/machine.h"

struct CatchUp {
    u64 owed_ms = 0;   // real time not yet run; the state saved meanwhile is dated back by it
    u64 total_ms = 0;  // the whole gap, for the closing line
};

inline bool catching_up(const CatchUp& catch_up) { return catch_up.owed_ms > 0; }

// Starts catching up a walker whose state was saved at `saved_at_ms` (nothing when the state
// didn't say). Returns the line to show at once: "" to start with, or why nothing runs
// ("Clock went back 2 h 5 min: nothing run", "Away over a year: nothing run"); short, so that
// it fits the narrowest window.
std::string begin_catch_up(CatchUp& catch_up, std::optional<u64> saved_at_ms, u64 now_ms);

// Real time that passed in the window while catching up is owed too.
void add_real_time(CatchUp& catch_up, u32 elapsed_ms);

// Runs owed time until it is all run or `budget_ms` of wall time is spent. Returns true when
// this call finished it.
bool continue_catch_up(CatchUp& catch_up, Machine& machine, u32 budget_ms);

// "Catching up the time away: 12 days 3 h to go…" and "Caught up 8 h 12 min".
std::string catch_up_progress(const CatchUp& catch_up);
std::string catch_up_done(const CatchUp& catch_up);
