#include "frontend/real_time.h"

#include <cmath>

#include "firmware/timing/time_base.h"

u32 real_time_step(RealTimeClock& clock, double elapsed_ms) {
    if (elapsed_ms > 0.0) clock.real_ms += elapsed_ms;  // also drops not-a-number
    u64 ticks_due = static_cast<u64>(std::floor(clock.real_ms * TICKS_PER_SECOND / 1000.0));
    u64 owed = ticks_due > clock.ticks_given ? ticks_due - clock.ticks_given : 0;
    u64 whole_ms = owed * 1000 / TICKS_PER_SECOND;
    if (whole_ms > 0xFFFFFFFFu) whole_ms = 0xFFFFFFFFu;
    clock.ticks_given += ms_to_ticks(static_cast<u32>(whole_ms));
    return static_cast<u32>(whole_ms);
}
