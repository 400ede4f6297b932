/*
 * Hands Unix time and the current UTC offset, daylight saving included, to walker_clock_from_unix.
 */
#include "host/local_clock.h"

#include <ctime>

#include "frontend/peer_actions.h"

u32 walker_clock_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return walker_clock_from_unix(static_cast<std::int64_t>(now), local.tm_gmtoff);
}
