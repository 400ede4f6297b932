/*
 * Keeps a debt of device time and pays it off in slices within a wall-clock budget. Opening a
 * walker sets the debt, time passing meanwhile adds to it, and zero means finished; the total is
 * never reduced, so the closing line can still tell it.
 */
#include "host/catch_up.h"

#include <chrono>

#include "frontend/time_away.h"

std::string begin_catch_up(CatchUp& catch_up, std::optional<u64> saved_at_ms, u64 now_ms) {
    // Cleared first, so no return below leaves an earlier walker's debt standing.
    catch_up = CatchUp{};
    if (!saved_at_ms) return "";
    const TimeAway away = measure_time_away(*saved_at_ms, now_ms);
    switch (away.kind) {
    case TimeAwayKind::none: return "";
    case TimeAwayKind::forward:
        catch_up.owed_ms = catch_up.total_ms = away.ms;
        return "";
    case TimeAwayKind::clock_went_back: return "Clock went back " + describe_duration(away.ms) + ": nothing run";
    case TimeAwayKind::too_long: return "Away over a year: nothing run";
    }
    return "";
}

void add_real_time(CatchUp& catch_up, u32 elapsed_ms) {
    if (!catching_up(catch_up)) return;
    catch_up.owed_ms += elapsed_ms;
    catch_up.total_ms += elapsed_ms;
}

bool continue_catch_up(CatchUp& catch_up, Machine& machine, u32 budget_ms) {
    if (!catching_up(catch_up)) return false;
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::milliseconds(budget_ms);
    // At least one slice runs even with a budget of 0, so each call makes progress. 150000 ms owed
    // goes as 60000, 60000 and 30000.
    do catch_up.owed_ms -= run_time_away_slice(machine, catch_up.owed_ms);
    while (catching_up(catch_up) && std::chrono::steady_clock::now() - start < budget);
    return !catching_up(catch_up);
}

std::string catch_up_progress(const CatchUp& catch_up) {
    return "Catching up the time away: " + describe_duration(catch_up.owed_ms) + " to go…";
}

std::string catch_up_done(const CatchUp& catch_up) { return "Caught up " + describe_duration(catch_up.total_ms); }
