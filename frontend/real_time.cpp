/*
 * Converts elapsed real time into whole milliseconds for firmware_tick, then charges the ticks the
 * machine's clock really advanced. Both totals run from the start, so a fraction one call drops is
 * still owed to the next. Each step needs its charge before the next step, or the same ticks are
 * handed out twice.
 */
#include "frontend/real_time.h"

#include <cmath>

#include "firmware/firmware_tick.h"
#include "firmware/timing/time_base.h"

namespace {

u64 real_ticks(const RealTimeClock& clock) {
    return static_cast<u64>(std::floor(clock.real_ms * TICKS_PER_SECOND / 1000.0));
}

}  // namespace

u32 real_time_step(RealTimeClock& clock, double elapsed_ms) {
    if (elapsed_ms > 0.0) clock.real_ms += elapsed_ms;  // also drops not-a-number
    u64 ticks_due = real_ticks(clock);
    // Unsigned, so an overrun must give 0 here instead of wrapping. Owed 524 yields 557767 / 32768
    // - 1 = 16 ms, owed 523 yields 15.
    u64 owed = ticks_due > clock.ticks_run ? ticks_due - clock.ticks_run : 0;
    // The most milliseconds whose ticks (ms × 32768 / 1000, rounded down) fit into what is owed.
    u64 whole_ms = ((owed + 1) * 1000 + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND - 1;
    return whole_ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(whole_ms);
}

void real_time_charge(RealTimeClock& clock, u64 ticks_run) { clock.ticks_run += ticks_run; }

bool device_time_ahead(const RealTimeClock& clock) { return clock.ticks_run > real_ticks(clock); }

void run_real_time(RealTimeClock& clock, Machine& machine, double elapsed_ms) {
    u32 whole_ms = real_time_step(clock, elapsed_ms);
    u64 before = machine.now;
    firmware_tick(machine, whole_ms);
    real_time_charge(clock, machine.now - before);
}
