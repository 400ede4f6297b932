/*
 * Classifies the gap between two wall-clock times, runs the machine through owed time one bounded
 * slice per call, and words a duration for display.
 */
#include "frontend/time_away.h"

#include <algorithm>

#include "firmware/firmware_tick.h"

namespace {

constexpr u64 SECOND_MS = 1000;
constexpr u64 MINUTE_MS = 60 * SECOND_MS;

}  // namespace

TimeAway measure_time_away(u64 saved_at_ms, u64 now_ms) {
    // Tested before the subtraction, which is unsigned and would turn a clock set back into a huge
    // gap.
    if (now_ms < saved_at_ms) return {TimeAwayKind::clock_went_back, saved_at_ms - now_ms};
    const u64 gap = now_ms - saved_at_ms;
    if (gap >= LONGEST_TIME_AWAY_MS) return {TimeAwayKind::too_long, gap};
    if (gap == 0) return {};
    return {TimeAwayKind::forward, gap};
}

u32 run_time_away_slice(Machine& machine, u64 owed_ms) {
    const u32 slice = static_cast<u32>(std::min<u64>(owed_ms, TIME_AWAY_SLICE_MS));
    if (machine.host == nullptr) {
        firmware_tick(machine, slice);
        return slice;
    }
    HostServices& services = *machine.host;
    // The callbacks are set aside for this tick only, so the firmware can't use them while
    // catching up; both must be put back before returning.
    const auto ir_send = services.ir_send;
    const auto ir_receive = services.ir_receive;
    services.ir_send = nullptr;
    services.ir_receive = nullptr;
    firmware_tick(machine, slice);
    services.ir_send = ir_send;
    services.ir_receive = ir_receive;
    return slice;
}

std::string describe_duration(u64 ms) {
    // From 59,500 ms on, rounding would give "60 s", so those values go on to the minutes and read
    // "1 min".
    if (ms < MINUTE_MS - SECOND_MS / 2) return std::to_string((ms + SECOND_MS / 2) / SECOND_MS) + " s";
    const u64 minutes = (ms + MINUTE_MS / 2) / MINUTE_MS;
    if (minutes < 60) return std::to_string(minutes) + " min";
    const u64 hours = minutes / 60;
    // 2,879 minutes read "47 h 59 min", 2,880 read "2 days 0 h".
    if (hours < 48) return std::to_string(hours) + " h " + std::to_string(minutes % 60) + " min";
    return std::to_string(hours / 24) + " days " + std::to_string(hours % 24) + " h";
}
