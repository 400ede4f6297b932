/*
 * Converts the system clock's signed count to unsigned; without the test, a negative time would
 * wrap to a huge one.
 */
#include "host/wall_clock.h"

#include <chrono>

u64 wall_clock_ms() {
    const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_1970).count();
    return ms > 0 ? static_cast<u64>(ms) : 0;
}
