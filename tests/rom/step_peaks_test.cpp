// The ROM's sine table and peak candidates decide whether the walker counts steps. This
// runs the step counter's fixed-point analysis on windows of the host's synthesised motion,
// with our ROM's tables, and checks that walking and running are counted at their cadence
// whether samples come 16 or 20 times a second, and in a strict window after a rejection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "device/address_access.h"
#include "host/host_services.h"
#include "support/test_machine.h"

namespace {

constexpr u16 SINE_TABLE = 0xBDD0;
constexpr u16 PEAK_CANDIDATES = 0xBEF8;

struct MotionWindow {
    i8 axis[3][64];
};

i16 sine(const Machine& machine, int f) { return static_cast<i16>(read_be16(machine, static_cast<u16>(SINE_TABLE + 2 * f))); }

// The 64-point decimation-in-time transform on 16-bit values, magnitudes |re| + |im| added
// into the spectrum, all wrapping as the device's arithmetic does.
void analyse_axis(const Machine& machine, const i8* samples, u16 spectrum[32]) {
    i16 re[64], im[64] = {};
    for (int i = 0; i < 64; ++i) re[i] = samples[i];
    for (int j = 1; j < 63; ++j) {
        int r = 0;
        for (int bit = 0; bit < 6; ++bit) r |= ((j >> bit) & 1) << (5 - bit);
        if (j < r) std::swap(re[j], re[r]);
    }
    for (int s = 1; s <= 6; ++s) {
        int d = 1 << (s - 1), c = 2 * d, e = 32 / d;
        for (int k = 0; k < d; ++k) {
            int f = k * e;
            for (int o = k; o < 64; o += c) {
                i16 a = re[o + d], b = im[o + d], ar, br;
                if (f == 0) {
                    ar = a, br = b;
                } else if (f == 16) {
                    ar = static_cast<i16>(-b), br = a;
                } else {
                    i32 S = sine(machine, f), C = sine(machine, f + 16);
                    ar = static_cast<i16>((a * C - b * S) >> 11);
                    br = static_cast<i16>((a * S + b * C) >> 11);
                }
                re[o + d] = static_cast<i16>(re[o] - ar);
                im[o + d] = static_cast<i16>(im[o] - br);
                re[o] = static_cast<i16>(re[o] + ar);
                im[o] = static_cast<i16>(im[o] + br);
            }
        }
    }
    for (int j = 0; j < 32; ++j) spectrum[j] = static_cast<u16>(spectrum[j] + std::abs(re[j]) + std::abs(im[j]));
}

// Steps found in the window, in 1/512 steps (0 when the window is rejected).
u32 window_steps(const Machine& machine, const MotionWindow& window, bool strict) {
    u16 b[32] = {};
    for (const i8* axis : window.axis) analyse_axis(machine, axis, b);
    u16 K = *std::max_element(b + 1, b + 30);
    auto B = [&](int v) { return b[v + 5]; };
    int M = -1;
    u16 N = 0;
    for (int i = 0; i < 10; ++i) {
        int v = device_read(machine, static_cast<u16>(PEAK_CANDIDATES + i));
        if (i == 0) {
            if (B(v) >= 0x200 && B(v) != 0x8000) N = B(v), M = v;
        } else if (B(v) >= 0x200 && static_cast<u16>(3 * N) < static_cast<u16>(2 * B(v))) {
            N = B(v), M = v;
        }
    }
    if (M < 0) return 0;
    u16 limit = strict ? static_cast<u16>(static_cast<u16>(4 * N) / 3) : static_cast<u16>(2 * N);
    if (K > limit) return 0;
    int first = M == 0 ? 5 : M == 9 ? 13 : M + 4;
    int last = M == 0 ? 6 : M == 9 ? 14 : M + 6;
    u32 numerator = 0;
    u16 denominator = 0;
    for (int k = first; k <= last; ++k) {
        numerator += static_cast<u32>(k) * 512u * b[k];
        denominator = static_cast<u16>(denominator + b[k]);
    }
    return denominator == 0 ? 0 : static_cast<u16>(numerator / denominator);
}

// Sampling events every 2048 ticks from `first_sample`; quarter-second events (multiples
// of 8192) make passes of their own unless they fall on a sampling tick.
MotionWindow sample_motion(Machine& machine, i32 mode, u64 first_sample) {
    std::vector<u64> passes;
    for (int k = 0; k < 64; ++k) passes.push_back(first_sample + 2048u * k);
    for (u64 q = (first_sample + 8191) / 8192 * 8192; q < first_sample + 2048u * 64; q += 8192) passes.push_back(q);
    std::sort(passes.begin(), passes.end());
    passes.erase(std::unique(passes.begin(), passes.end()), passes.end());
    machine.motion_mode = mode;
    MotionWindow window{};
    for (int i = 0; i < 64; ++i) {
        machine.now = passes[i];
        host_read_motion(&machine, &window.axis[0][i], &window.axis[1][i], &window.axis[2][i]);
    }
    return window;
}

struct Cadence {
    const char* name;
    i32 mode;
    double steps_per_second;
};

TEST(StepPeaks, CandidatesAreTheTenBinsFiveToFourteen) {
    std::unique_ptr<Machine> machine = make_test_machine();
    std::vector<int> seen(10, 0);
    for (int i = 0; i < 10; ++i) {
        int v = device_read(*machine, static_cast<u16>(PEAK_CANDIDATES + i));
        ASSERT_LT(v, 10);
        ++seen[v];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 10);
}

TEST(StepPeaks, WalkingAndRunningAreCountedAtTheirCadence) {
    std::unique_ptr<Machine> machine = make_test_machine();
    const Cadence cadences[] = {{"walking", 1, 2.0}, {"running", 2, 2.5}};
    // Offset 0: samples on the quarter-second grid, 16 per second. Others: a wake by the
    // button put the samples between quarter seconds, 20 passes per second.
    const u64 starts[] = {0, 8192 * 7, 8192 * 1001, 8192 * 54321, 8192 * 99999, 8192 * 123457};
    for (const Cadence& cadence : cadences) {
        for (u64 offset = 0; offset < 2048; offset += 128) {
            double samples_per_second = offset == 0 ? 16.0 : 20.0;
            double expected_cycles = cadence.steps_per_second * 64.0 / samples_per_second;
            for (u64 start : starts) {
                MotionWindow window = sample_motion(*machine, cadence.mode, start + offset);
                for (bool strict : {false, true}) {
                    SCOPED_TRACE(std::string(cadence.name) + " offset " + std::to_string(offset) + " start " +
                                 std::to_string(start) + (strict ? " strict" : ""));
                    double steps = window_steps(*machine, window, strict) / 512.0;
                    EXPECT_NEAR(steps, expected_cycles, 0.5);
                }
            }
        }
    }
}

TEST(StepPeaks, StandingStillCountsNothing) {
    std::unique_ptr<Machine> machine = make_test_machine();
    MotionWindow window = sample_motion(*machine, 0, 8192 * 3);
    EXPECT_EQ(window_steps(*machine, window, false), 0u);
}

}  // namespace
