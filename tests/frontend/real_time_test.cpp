#include <gtest/gtest.h>

#include <cmath>

#include "firmware/timing/time_base.h"
#include "frontend/real_time.h"

namespace {

constexpr u64 TICKS_PER_MS_FLOOR_SLACK = 66;  // less than two milliseconds of ticks

// However the real time is sliced, the ticks run add up to real time, never run ahead of it
// and owe less than two milliseconds.
TEST(RealTime, SlicesOfAnyLengthAddUpToRealTime) {
    struct Case {
        const char* name;
        double slice_ms;
        int slices;
    } cases[] = {
        {"display refresh of 60 Hz", 1000.0 / 60.0, 216000},  // an hour
        {"16 ms slices", 16.0, 225000},
        {"headless 10 ms", 10.0, 360000},
        {"fine 0.3 ms", 0.3, 100000},
        {"one second", 1000.0, 3600},
        {"a day at once", 86400000.0, 1},
    };
    for (const Case& c : cases) {
        RealTimeClock clock;
        u64 ticks_run = 0;
        for (int i = 0; i < c.slices; ++i) {
            ticks_run += ms_to_ticks(real_time_step(clock, c.slice_ms));
            ASSERT_LE(ticks_run, static_cast<u64>(std::floor(c.slice_ms * (i + 1) * 32.768)) + 1) << c.name;
        }
        const u64 real_ticks = static_cast<u64>(std::floor(c.slice_ms * c.slices * 32.768));
        EXPECT_GE(ticks_run + TICKS_PER_MS_FLOOR_SLACK, real_ticks) << c.name;
    }
}

TEST(RealTime, NegativeAndNotANumberAddNothing) {
    RealTimeClock clock;
    EXPECT_EQ(real_time_step(clock, 1000.0), 1000u);
    EXPECT_EQ(real_time_step(clock, -500.0), 0u);
    EXPECT_EQ(real_time_step(clock, std::nan("")), 0u);
    EXPECT_EQ(real_time_step(clock, 1000.0), 1000u);
    EXPECT_EQ(clock.ticks_given, 2 * TICKS_PER_SECOND);
}

}  // namespace
