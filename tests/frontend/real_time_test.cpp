#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/timing/time_base.h"
#include "firmware/ui/connect_screen.h"
#include "frontend/real_time.h"
#include "support/golden_frames.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"

namespace {

constexpr u64 TICKS_PER_MS_FLOOR_SLACK = 66;  // less than two milliseconds of ticks

// A tick that runs exactly what it was given, as every tick does outside a connection.
u64 run_plain_tick(RealTimeClock& clock, double elapsed_ms) {
    u64 ticks = ms_to_ticks(real_time_step(clock, elapsed_ms));
    real_time_charge(clock, ticks);
    return ticks;
}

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
            ticks_run += run_plain_tick(clock, c.slice_ms);
            ASSERT_LE(ticks_run, static_cast<u64>(std::floor(c.slice_ms * (i + 1) * 32.768)) + 1) << c.name;
        }
        const u64 real_ticks = static_cast<u64>(std::floor(c.slice_ms * c.slices * 32.768));
        EXPECT_GE(ticks_run + TICKS_PER_MS_FLOOR_SLACK, real_ticks) << c.name;
    }
}

TEST(RealTime, NegativeAndNotANumberAddNothing) {
    RealTimeClock clock;
    EXPECT_EQ(run_plain_tick(clock, 1000.0), TICKS_PER_SECOND);
    EXPECT_EQ(run_plain_tick(clock, -500.0), 0u);
    EXPECT_EQ(run_plain_tick(clock, std::nan("")), 0u);
    EXPECT_EQ(run_plain_tick(clock, 1000.0), TICKS_PER_SECOND);
    EXPECT_EQ(clock.ticks_run, 2 * TICKS_PER_SECOND);
}

// Ticks that ran past their target are owed back: no device time is handed out until real
// time has caught up, and then the slicing goes on as before.
TEST(RealTime, TicksRunPastTheTargetAreOwedBack) {
    RealTimeClock clock;
    EXPECT_EQ(real_time_step(clock, 10.0), 10u);
    real_time_charge(clock, 327 + 1440);  // the tick waited 1,440 ticks past its target
    EXPECT_TRUE(device_time_ahead(clock));
    int idle_slices = 0;
    while (device_time_ahead(clock)) {
        ASSERT_EQ(real_time_step(clock, 1.0), 0u);
        ++idle_slices;
    }
    EXPECT_EQ(idle_slices, 44) << "1,440 ticks are 43.9 ms";
    EXPECT_EQ(run_plain_tick(clock, 10.0), 327u) << "then the slicing goes on";
}

u32 next_random(u32 x) { return x * 1664525u + 1013904223u; }

// The demo walker connects with no peer, run against real time in 1 ms slices as a window
// runs it. It advertises at the start and 19 more times, each after 3,201 ticks of silence
// and a random wait of (x & 0x1E0) × 3 ticks. Device time never gets ahead of real time by
// more than the wait it is in; the advertisements leave, once real time has caught up with
// them, spaced by silence and wait; and at the end device time and real time agree.
TEST(RealTime, RandomWaitsOfAnUnansweredConnectionCostRealTime) {
    auto machine = make_test_machine();
    load_demo_walker(*machine);
    cold_boot(*machine);
    wire_ir_in_memory(*machine);
    Machine& m = *machine;
    firmware_tick(m, 300);
    RealTimeClock clock;
    start_connect(m);
    const u64 start = m.now;
    u32 x = read_be32(m, ram::ir_random);

    std::vector<u64> sent_at;  // real ticks at which each advertisement could leave
    bool queued = !take_ir_bytes(m).empty();
    ASSERT_TRUE(queued) << "the first advertisement";
    sent_at.push_back(0);
    queued = false;
    for (int ms = 1; ms <= 4000 && read_be16(m, ram::main_mode) == MODE_CONNECTION; ++ms) {
        const bool was_ahead = device_time_ahead(clock);
        const u64 before = m.now;
        run_real_time(clock, m, 1.0);
        const u64 real = static_cast<u64>(std::floor(ms * 32.768));
        if (was_ahead) {
            ASSERT_EQ(m.now, before) << "no device time while it is ahead";
        }
        ASSERT_LE(m.now - start, real + 1440) << "at " << ms << " ms";
        for (u8 byte : take_ir_bytes(m)) queued = queued || byte == 0x56;
        if (queued && !device_time_ahead(clock)) {
            sent_at.push_back(real);
            queued = false;
        }
    }
    ASSERT_EQ(read_be16(m, ram::main_mode), MODE_WALKING) << "the connection ended";
    ASSERT_EQ(sent_at.size(), 20u);
    for (std::size_t k = 1; k < sent_at.size(); ++k) {
        x = next_random(x);
        const u64 expected = 3201 + (x & 0x1E0) * 3;
        EXPECT_GE(sent_at[k] - sent_at[k - 1] + 33, expected) << "advertisement " << k;
        EXPECT_LE(sent_at[k] - sent_at[k - 1], expected + 33) << "advertisement " << k;
    }
    for (int ms = 0; ms < 100; ++ms) run_real_time(clock, m, 1.0);
    const u64 real = static_cast<u64>(std::floor(clock.real_ms * 32.768));
    EXPECT_LE(m.now - start, real);
    EXPECT_GE(m.now - start + TICKS_PER_MS_FLOOR_SLACK, real);
}

}  // namespace
