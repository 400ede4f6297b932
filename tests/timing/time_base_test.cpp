// The scheduler and the running clock: event order, single returns per tick, held events,
// BCD rollover and the counters the second events drive.
#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/timing/time_base.h"
#include "timing_rig.h"

namespace {

// A machine whose clock runs from 00:00:00 with quarter events enabled (the awake mask)
// and sampling on, as after a cold boot, without any EEPROM work.
std::unique_ptr<TimingRig> running_clock() {
    // The clock is set before the quarter bit is added because set_clock also writes event_mask.
    // Starting at tick 0, the first sample falls one sample period later.
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    write_be16(m, ram::main_mode, MODE_WALKING);
    set_clock(m, 0);
    m.event_mask |= CLOCK_EVENT_QUARTER;
    m.sampling_enabled = 1;
    m.next_sample = SAMPLE_PERIOD_TICKS;
    return rig;
}

// A second has 32768 ticks, so 1 ms is 32.768 and gives 32, while 16 ms is 524.288 and gives 524.
// The full-day case has a product of ms and 32768 far above 2^32, so it fails if the
// multiplication is done in 32 bits.
TEST(MillisecondsToTicks, DropsTheRemainderOfEveryCall) {
    struct Case {
        u32 ms;
        u64 ticks;
    };
    for (Case c : {Case{0, 0}, Case{1, 32}, Case{10, 327}, Case{16, 524}, Case{1000, 32768}, Case{86'400'000, 2'831'155'200}})
        EXPECT_EQ(ms_to_ticks(c.ms), c.ticks) << c.ms << " ms";
}

// The dropped fraction isn't carried to the next call: 1000 calls of 1 ms give 1000 · 32 = 32000
// ticks, 768 short of a second.
TEST(MillisecondsToTicks, OneMillisecondCallsAdvanceThirtyTwoTicksEach) {
    auto rig = running_clock();
    for (int i = 0; i < 1000; ++i) firmware_tick(rig->m(), 1);
    EXPECT_EQ(rig->m().now, 32000u);
}

// Only the decimal carry is handled here. 0x59 becomes 0x60 and 0x23 becomes 0x24, so wrapping at
// 60 or 24 is left to the caller.
TEST(Bcd, IncrementCarriesFromNine) {
    struct Case {
        u8 in, out;
    };
    for (Case c : {Case{0x00, 0x01}, Case{0x09, 0x10}, Case{0x19, 0x20}, Case{0x58, 0x59}, Case{0x59, 0x60}, Case{0x23, 0x24}})
        EXPECT_EQ(bcd_increment(c.in), c.out) << std::hex << int(c.in);
}

TEST(SetClock, SplitsSecondsIntoBcdTimeOfDay) {
    struct Case {
        u32 seconds;
        u8 hour, minute, second;
    };
    // Whole days are dropped: 220'924'800 is exactly 2557 days, hence midnight, and 0xFFFFFFFF
    // leaves 23295 s after 49710 days, which is 06:28:15.
    for (Case c : {Case{0, 0x00, 0x00, 0x00}, Case{3661, 0x01, 0x01, 0x01}, Case{86399, 0x23, 0x59, 0x59},
                   Case{220'924'800, 0x00, 0x00, 0x00}, Case{0xFFFFFFFF, 0x06, 0x28, 0x15}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        // Stale values go in first, so the checks below prove that the phase and pending bits are
        // cleared and that the next quarter is counted from now, not from tick 0.
        m.now = 1000;
        m.pending_events = 0x1F;
        m.quarter_phase = 2;
        set_clock(m, c.seconds);
        EXPECT_EQ(m.clock_hour, c.hour) << c.seconds;
        EXPECT_EQ(m.clock_minute, c.minute) << c.seconds;
        EXPECT_EQ(m.clock_second, c.second) << c.seconds;
        EXPECT_EQ(ram_read(m, ram::shown_hour), c.hour);
        EXPECT_EQ(ram_read(m, ram::shown_minute), c.minute);
        EXPECT_EQ(ram_read(m, ram::shown_second), c.second);
        EXPECT_EQ(m.quarter_phase, 0);
        EXPECT_EQ(m.next_quarter, 1000u + 8192u);
        EXPECT_EQ(m.pending_events, 0);
        EXPECT_EQ(m.event_mask, 0x1C);
        EXPECT_EQ(read_be32(m, ram::clock_seconds), 0u) << "the caller stores clock_seconds";
    }
}

TEST(AdvanceTime, SamplingAndQuarterOnTheSameTickGiveOnePass) {
    auto rig = running_clock();
    Machine& m = rig->m();
    // Moves the sample onto the first quarter, so both fall due at tick 8192.
    m.next_sample = 8192;
    ASSERT_EQ(m.next_quarter, 8192u);
    EXPECT_EQ(advance_time(m, 10000, true), 1);
    EXPECT_EQ(m.now, 8192u);
    EXPECT_EQ(m.next_sample, 8192u + 2048u);
    EXPECT_EQ(m.next_quarter, 16384u);
    EXPECT_TRUE(ram_bit(m, ram::system_flags, SYSTEM_REDRAW_DUE));
    // The next sample is due at 10240 and the next quarter at 16384, both past the target, so time
    // runs to 10000 without a pass.
    EXPECT_EQ(advance_time(m, 10000, true), 0);
    EXPECT_EQ(m.now, 10000u);
}

TEST(AdvanceTime, ReturnsAtEachSampleOnlyWhenSamplesWake) {
    for (bool wakes : {true, false}) {
        auto rig = running_clock();
        Machine& m = rig->m();
        m.event_mask = 0;  // no clock event may cause a pass
        int passes = 0;
        while (advance_time(m, 8191, wakes) != 0) ++passes;
        // The target stops one tick short of 8192, where the fourth sample is due. With wakes
        // false the samples are still taken and next_sample moves on just the same, but no call
        // returns for them.
        EXPECT_EQ(passes, wakes ? 3 : 0);  // samples at 2048, 4096, 6144
        EXPECT_EQ(m.next_sample, 8192u);
        EXPECT_EQ(m.now, 8191u);
    }
}

TEST(AdvanceTime, TargetBeforeNowLeavesTimeAlone) {
    auto rig = running_clock();
    Machine& m = rig->m();
    m.now = 5000;
    // Keeps the next sample ahead of the altered now, so no overdue event can hide how a past
    // target is handled.
    m.next_sample = 6144;
    EXPECT_EQ(advance_time(m, 4000, true), 0);
    EXPECT_EQ(m.now, 5000u);
}

TEST(AdvanceTime, SoundPeriodZeroCountsAsOneTick) {
    auto rig = running_clock();
    Machine& m = rig->m();
    m.sampling_enabled = 0;
    m.now = 100;
    m.sound_enabled = m.sound_running = 1;
    // With period 0 the next sound event comes at 100 + 1 = 101. Taken literally, it would be due
    // again at the same tick and time could not move on. Period 50 then counts from the last
    // event: 101 + 50 = 151.
    m.sound_period = 0;
    m.sound_last_event = 100;
    EXPECT_EQ(advance_time(m, 1000, false), 1);
    EXPECT_EQ(m.now, 101u);
    EXPECT_EQ(m.sound_last_event, 101u);
    m.sound_period = 50;
    EXPECT_EQ(advance_time(m, 1000, false), 1);
    EXPECT_EQ(m.now, 151u);
}

TEST(AdvanceTime, MidnightRaisesEveryClockBit) {
    auto rig = running_clock();
    Machine& m = rig->m();
    set_clock(m, 86399);
    m.event_mask = 0x1D;
    // From phase 3 the next quarter completes a second, so a single event carries 23:59:59 over to
    // midnight. The mask is set after set_clock, which would overwrite it.
    m.quarter_phase = 3;
    m.events_held = 1;  // keep the bits pending to look at them
    m.sampling_enabled = 0;
    EXPECT_EQ(advance_time(m, m.next_quarter, false), 0);
    EXPECT_EQ(m.pending_events, 0x1D);
    EXPECT_EQ(m.clock_hour, 0x00);
    EXPECT_EQ(m.clock_minute, 0x00);
    EXPECT_EQ(m.clock_second, 0x00);

    m.events_held = 0;
    // The target equals now, so no time passes and the pass comes from the pending bits alone. The
    // shown digits in RAM are written now, while the clock fields had already moved during the
    // hold.
    EXPECT_EQ(advance_time(m, m.now, false), 1);
    EXPECT_EQ(m.pending_events, 0);
    EXPECT_EQ(ram_read(m, ram::clock_change_flags), CLOCK_CHANGE_MINUTE | CLOCK_CHANGE_HOUR);
    EXPECT_EQ(ram_read(m, ram::shown_hour), 0x00);
    EXPECT_EQ(ram_read(m, ram::shown_minute), 0x00);
    EXPECT_EQ(ram_read(m, ram::shown_second), 0x00);
}

TEST(AdvanceTime, HeldSecondsCollapseIntoOne) {
    auto rig = running_clock();
    Machine& m = rig->m();
    m.events_held = 1;
    // Twelve quarters pass, but each pending event is one bit, so three seconds leave a single
    // second bit. The time of day still reaches 3, while clock_seconds gains only 1 once the hold
    // ends.
    u64 target = 3 * 32768;
    EXPECT_EQ(advance_time(m, target, true), 0) << "nothing returns early while held";
    EXPECT_EQ(m.now, target);
    EXPECT_EQ(m.clock_second, 0x03);
    EXPECT_EQ(m.pending_events, CLOCK_EVENT_QUARTER | CLOCK_EVENT_SECOND);
    EXPECT_EQ(read_be32(m, ram::clock_seconds), 0u);

    m.events_held = 0;
    EXPECT_EQ(advance_time(m, target, true), 1) << "held bits are consumed at the next call";
    EXPECT_EQ(read_be32(m, ram::clock_seconds), 1u);
    EXPECT_EQ(ram_read(m, ram::shown_second), 0x03);
}

TEST(AdvanceTime, WakeRequestStartsSamplingAndArmsTheCentre) {
    auto rig = running_clock();
    Machine& m = rig->m();
    m.sampling_enabled = 0;
    m.now = 777;
    m.wake_request = 1;
    EXPECT_EQ(advance_time(m, 100000, true), 1);
    EXPECT_EQ(m.now, 777u) << "the wake request returns at once";
    EXPECT_EQ(m.wake_request, 0);
    EXPECT_TRUE(ram_bit(m, ram::system_flags, SYSTEM_WAKE_PRESS_PENDING));
    EXPECT_EQ(ram_read(m, ram::centre_wake_armed), 1);
    EXPECT_EQ(m.sampling_enabled, 1);
    // The first sample is counted from the wake at 777, giving 2825. The 2048 that running_clock
    // had stored is replaced.
    EXPECT_EQ(m.next_sample, 777u + 2048u);
}

TEST(RunClockEvents, SecondCountersHoldAtTheirLimits) {
    struct Case {
        u16 event_seconds_before, event_seconds_after;
        u8 timeout_before, timeout_after;
    };
    // event_seconds stops at 3600, but a value above that isn't pulled down to it: 0xFFFF wraps to
    // 0. The timeouts stop at 0 instead of borrowing to 0xFF.
    for (Case c : {Case{0, 1, 5, 4}, Case{3599, 3600, 1, 0}, Case{3600, 3600, 0, 0}, Case{0xFFFF, 0, 0, 0}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        write_be16(m, ram::event_seconds, c.event_seconds_before);
        device_write(m, ram::display_timeout, c.timeout_before);
        device_write(m, ram::awake_timeout, c.timeout_before);
        write_be32(m, ram::clock_seconds, 0xFFFFFFFF);
        m.clock_second = 0x42;
        // Raises the second bit by hand and runs the events directly, so no time passes and no
        // quarter event joins in. That is why no redraw is due at the end.
        m.pending_events = CLOCK_EVENT_SECOND;
        run_clock_events(m);
        EXPECT_EQ(read_be16(m, ram::event_seconds), c.event_seconds_after) << c.event_seconds_before;
        EXPECT_EQ(ram_read(m, ram::display_timeout), c.timeout_after);
        EXPECT_EQ(ram_read(m, ram::awake_timeout), c.timeout_after);
        EXPECT_EQ(read_be32(m, ram::clock_seconds), 0u) << "clock_seconds wraps at 2^32";
        EXPECT_EQ(ram_read(m, ram::shown_second), 0x42);
        EXPECT_FALSE(ram_bit(m, ram::system_flags, SYSTEM_REDRAW_DUE));
    }
}

TEST(AdvanceTime, ClockKeepsDeviceTimeOverADay) {
    auto rig = running_clock();
    Machine& m = rig->m();
    m.sampling_enabled = 0;
    set_clock(m, 43200);  // 12:00:00
    // The ull suffix matters: 86400 · 32768 is 2'831'155'200, too large for a 32-bit int.
    u64 target = m.now + 86400ull * 32768 + 5 * 8192;  // a day and a quarter past a second
    // Each nonzero return is one pass that stopped before the target, so the call is repeated
    // until it returns 0.
    while (advance_time(m, target, false) != 0) {
    }
    EXPECT_EQ(m.clock_hour, 0x12);
    EXPECT_EQ(m.clock_minute, 0x00);
    EXPECT_EQ(m.clock_second, 0x01);
    // set_clock doesn't store clock_seconds, so it counts from 0 rather than 43200: 86400 seconds
    // for the day and one more.
    EXPECT_EQ(read_be32(m, ram::clock_seconds), 86401u);
}

}  // namespace
