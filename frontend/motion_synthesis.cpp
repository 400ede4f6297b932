/*
 * Turns either device time plus a motion mode, or a measured acceleration, into three signed-byte
 * axis readings. No state is kept, so equal inputs give equal samples.
 */
#include "frontend/motion_synthesis.h"

#include <cmath>

#include "frontend/motion_mode.h"

namespace {

constexpr double PI = 3.14159265358979323846;

constexpr double STANDARD_GRAVITY = 9.80665;  // m/s²
constexpr double READING_PER_G = 64.0;

// Wraps instead of clamping, which suffices because the synthesised peaks fit: running, z spans 64
// ± 60, so 4 to 124.
i8 low_byte(long value) { return static_cast<i8>(static_cast<u8>(value)); }

i8 clamped_reading(double acceleration) {
    double reading = acceleration * (READING_PER_G / STANDARD_GRAVITY);
    // Tested first because a NaN fails both comparisons below and would reach lround, whose result
    // is then unspecified.
    if (std::isnan(reading)) return 0;
    if (reading >= 127.0) return 127;
    if (reading <= -128.0) return -128;
    return static_cast<i8>(std::lround(reading));
}

}  // namespace

MotionSample synthesised_motion(i32 motion_mode, u64 now) {
    double amplitude = 1.0;
    double rate = 4.0 * PI;  // rad/s
    if (motion_mode == MOTION_STILL) amplitude = 0.0;
    if (motion_mode == MOTION_RUNNING) {
        amplitude = 1.5;
        rate = 5.0 * PI;
    }
    // 32768 ticks make a second: 16384 ticks give t = 0.5, one full z cycle when walking.
    double t = static_cast<double>(now) * (1.0 / 32768.0);
    return MotionSample{
        low_byte(std::lround(std::sin((0.5 * rate) * t) * (12.0 * amplitude))),
        low_byte(std::lround(std::sin(1.0 + rate * t) * (6.0 * amplitude))),
        low_byte(std::lround(std::sin(rate * t) * (40.0 * amplitude) + 64.0)),
    };
}

MotionSample motion_from_acceleration(double x, double y, double z) {
    return MotionSample{clamped_reading(x), clamped_reading(y), clamped_reading(z)};
}
