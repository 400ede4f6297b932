// A formatted, registered walker driven through firmware_tick by the host's synthesised
// motion, on our generated ROM: stillness counts nothing, walking and running count steps
// at the synthesised cadence, watts follow the steps, and the clock and bookkeeping keep
// device time.
#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/firmware_tick.h"
#include "firmware/timing/power_states.h"
#include "timing_rig.h"

namespace {

constexpr u32 START_SECONDS = 9 * 3600 + 45 * 60;  // 09:45:00

u32 lifetime_steps(const Machine& m) { return read_be32(m, ram::lifetime_steps); }

// Steps per second counted between the first minute of a phase and its end.
double steady_step_rate(Machine& m, u32 phase_seconds) {
    run_for(m, 60, 100);
    u32 before = lifetime_steps(m);
    run_for(m, phase_seconds - 60, 100);
    return static_cast<double>(lifetime_steps(m) - before) / (phase_seconds - 60);
}

TEST(WalkerIntegration, StillWalkingRunning) {
    auto machine = make_generated_rom_machine();
    Machine& m = *machine;
    format_walker_eeprom(m, START_SECONDS, 3);
    cold_boot(m);
    ASSERT_TRUE(ram_bit(m, ram::activity_flags, ACTIVITY_REGISTERED));
    ASSERT_TRUE(ram_bit(m, ram::activity_flags, ACTIVITY_COMPANION_WALKS));

    m.motion_mode = 0;
    run_for(m, 600, 100);
    EXPECT_EQ(lifetime_steps(m), 0u) << "ten minutes standing still";
    EXPECT_EQ(power_state(m), POWER_ASLEEP);

    // A centre press starts sampling; the walking motion then wakes the walker.
    m.buttons = HOST_BUTTON_CENTRE;
    firmware_tick(m, 100);
    m.buttons = 0;
    m.motion_mode = 1;
    // Sampling restarted at the press, off the quarter-second grid: the quarter passes add
    // samples (20 a second), a window spans 3.2 s and walking puts 6.4 cycles in it, between
    // bins 6 and 7. The three-bin weighting around bin 6 then counts about 3.5 % short.
    double walking = steady_step_rate(m, 600);
    EXPECT_NEAR(walking, 2.0, 2.0 * 0.05) << "walking cadence";
    EXPECT_EQ(power_state(m), POWER_AWAKE);

    m.motion_mode = 2;
    double running = steady_step_rate(m, 600);
    EXPECT_NEAR(running, 2.5, 2.5 * 0.01) << "running cadence: 8 cycles a window, a whole bin";

    u32 steps = lifetime_steps(m);
    EXPECT_EQ(read_be16(m, ram::watts), steps / 20) << "one watt per 20 steps";
    EXPECT_EQ(ram_read(m, ram::watt_step_remainder), steps % 20);
    EXPECT_EQ(read_be32(m, ram::today_steps), steps);

    // Device time: 1800.1 s since the boot at 09:45:00.
    u32 elapsed = static_cast<u32>(m.now / 32768);
    EXPECT_EQ(elapsed, 1800u);
    EXPECT_EQ(read_be32(m, ram::clock_seconds), START_SECONDS + elapsed);
    EXPECT_EQ(m.clock_hour, 0x10);
    EXPECT_EQ(m.clock_minute, 0x15);
    EXPECT_EQ(ram_read(m, ram::shown_minute), 0x15);
    EXPECT_EQ(read_be16(m, ram::minute_count), 30);
    EXPECT_EQ(read_be32(m, ram::hour_count), 1u);
    // The hour at 10:00 was journalled in entry 0 with the clock of that moment.
    EXPECT_EQ(m.eeprom[0xCF0C + 132], 27);
    u32 journalled = static_cast<u32>(m.eeprom[0xCF0C] << 24 | m.eeprom[0xCF0D] << 16 | m.eeprom[0xCF0E] << 8 | m.eeprom[0xCF0F]);
    EXPECT_NEAR(static_cast<double>(journalled), 10 * 3600.0, 2.0);
    EXPECT_EQ(ram_read(m, ram::journal_next), 1);
    EXPECT_LT(read_be16(m, ram::event_steps), steps) << "event steps restarted at the hour";
    EXPECT_TRUE(eeprom_record_valid(m, 0x0156, 24));
}

TEST(WalkerIntegration, WalkingFromTheBootCountsTheExactCadence) {
    // Sampling started by the cold boot shares the quarter-second grid, so quarter passes
    // coincide with samples: 16 samples a second, 4 s windows, whole bins for both cadences.
    struct Case {
        i32 motion_mode;
        double rate;
    };
    for (Case c : {Case{1, 2.0}, Case{2, 2.5}}) {
        auto machine = make_generated_rom_machine();
        Machine& m = *machine;
        format_walker_eeprom(m, START_SECONDS, 3);
        cold_boot(m);
        m.motion_mode = c.motion_mode;
        EXPECT_NEAR(steady_step_rate(m, 600), c.rate, c.rate * 0.01) << c.motion_mode;
        EXPECT_EQ(power_state(m), POWER_AWAKE) << "the display went off, the steps keep it awake";
        EXPECT_EQ(read_be16(m, ram::watts), lifetime_steps(m) / 20);
    }
}

TEST(WalkerIntegration, AnUnregisteredWalkerCountsNoSteps) {
    auto machine = make_generated_rom_machine();
    Machine& m = *machine;
    format_walker_eeprom(m, START_SECONDS, 0);
    cold_boot(m);
    m.motion_mode = 1;
    run_for(m, 120, 100);
    EXPECT_EQ(lifetime_steps(m), 0u);
}

}  // namespace
