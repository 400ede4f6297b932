/*
 * Converts accelerations in m/s² to signed-byte readings, 64 to one g, rounding to the nearest and
 * clamping to -128–127.
 */
#include <gtest/gtest.h>

#include <limits>

#include "frontend/motion_synthesis.h"

namespace {

TEST(MotionReading, OneGReads64RoundedAndClampedToTheSignedByte) {
    // 1.9 g gives 121.6, which rounds to 122; 40 m/s² would give about 261 and stops at 127. NaN
    // needs its own answer, 0, since converting it to an integer is undefined.
    constexpr double g = 9.80665;
    struct Case {
        const char* name;
        double acceleration;
        int reading;
    } cases[] = {
        {"at rest", 0.0, 0},
        {"gravity", g, 64},
        {"upside down", -g, -64},
        {"0.6 of a reading rounds up", 0.6 * g / 64, 1},
        {"-0.6 of a reading rounds down", -0.6 * g / 64, -1},
        {"1.9 g", 1.9 * g, 122},
        {"far beyond", 40.0, 127},
        {"far below", -40.0, -128},
        {"exactly the lowest", -2.0 * g, -128},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
        {"infinite", std::numeric_limits<double>::infinity(), 127},
    };
    for (const Case& c : cases) {
        MotionSample sample = motion_from_acceleration(c.acceleration, c.acceleration, c.acceleration);
        EXPECT_EQ(sample.x, c.reading) << c.name;
        EXPECT_EQ(sample.y, c.reading) << c.name;
        EXPECT_EQ(sample.z, c.reading) << c.name;
    }
}

}  // namespace
