// The firmware tick: the cold boot, passes, buttons, the three power states with their
// timeouts, the hourly check and the frame handed to the host.
#include <gtest/gtest.h>

#include <cstring>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/timing/button_sampling.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/firmware_tick.h"
#include "firmware/timing/bookkeeping.h"
#include "firmware/timing/power_states.h"
#include "firmware/timing/time_base.h"
#include "host/host_services.h"
#include "timing_rig.h"

namespace {

// The rig owns the machine, so a caller must keep the returned pointer alive for as long as it
// uses rig->m(). Nothing is written to the EEPROM before cold_boot, which therefore has to format
// it.
std::unique_ptr<TimingRig> booted_blank_walker() {
    auto rig = make_timing_rig();
    cold_boot(rig->m());
    return rig;
}

bool frame_all_zero(const Machine& m) {
    for (u8 level : m.frame)
        if (level != 0) return false;
    return true;
}

TEST(ColdBoot, FormatsABlankWalker) {
    auto rig = booted_blank_walker();
    Machine& m = rig->m();
    // The expected bytes are read from device memory, so the test follows whatever the rig holds
    // there. The cast is needed because 0xBF98 + i is computed as int.
    for (u16 i = 0; i < 8; ++i) EXPECT_EQ(m.eeprom[i], device_read(m, static_cast<u16>(0xBF98 + i))) << i;
    // A valid record needs a matching checksum, which sits right after its data: the 104 bytes
    // from 0x00ED end at 0x0154, the checksum is at 0x0155, and the status block starts at 0x0156.
    // The block's second copy lies 0x100 higher.
    EXPECT_TRUE(eeprom_record_valid(m, 0x0156, 24));
    EXPECT_TRUE(eeprom_record_valid(m, 0x0256, 24));
    EXPECT_TRUE(eeprom_record_valid(m, 0x00ED, 104));
    // 220,924,800 is 2557 × 86,400, a whole number of days, which is why hour, minute and second
    // are all 0 below.
    EXPECT_EQ(read_be32(m, ram::clock_seconds), 220'924'800u);
    EXPECT_EQ(m.clock_hour, 0);
    EXPECT_EQ(m.clock_minute, 0);
    EXPECT_EQ(m.clock_second, 0);
    // 0x24 packs contrast 4 from bit 3 up (0x20) and sound level 2 from bit 1 up (0x04). The next
    // line checks that the level was also unpacked into its own byte.
    EXPECT_EQ(ram_read(m, ram::settings_byte), 0x24);
    EXPECT_EQ(ram_read(m, ram::sound_level), 2);
    EXPECT_EQ(ram_read(m, ram::tempo), 120);
    EXPECT_EQ(read_be16(m, ram::main_mode), MODE_WALKING);
    EXPECT_EQ(read_be16(m, ram::previous_mode), 0);
    EXPECT_EQ(power_state(m), POWER_DISPLAY_ON);
    EXPECT_EQ(ram_read(m, ram::display_timeout), 60);
    EXPECT_EQ(ram_read(m, ram::awake_timeout), 90);
    EXPECT_EQ(read_be16(m, ram::event_seconds), 3600);
    EXPECT_EQ(ram_read(m, ram::screen_state), 0);
    EXPECT_EQ(ram_read(m, 0xF7D0), 0x20);
    EXPECT_EQ(m.event_mask, 0x1D) << "quarter events enabled while the display is on";
    EXPECT_EQ(m.sampling_enabled, 1);
    // Device time runs at 32,768 ticks a second and is still 0 here: 2048 ticks is the sixteenth
    // of a second between samples, 8192 the quarter second between redraws.
    EXPECT_EQ(m.next_sample, 2048u);
    EXPECT_EQ(m.next_quarter, 8192u);
    EXPECT_FALSE(ram_bit(m, ram::activity_flags, ACTIVITY_REGISTERED));
    EXPECT_EQ(m.host, &m.services);
}

TEST(ColdBoot, FirstRedrawWithinTheFirstQuarterSecond) {
    auto rig = booted_blank_walker();
    Machine& m = rig->m();
    ASSERT_EQ(ram_read(m, ram::frame_count), 0);
    // 250 ms is exactly 8192 ticks, so an event due on the target tick itself must be handled. The
    // next second then covers the quarters at 500, 750, 1000 and 1250 ms.
    firmware_tick(m, 250);
    EXPECT_EQ(ram_read(m, ram::frame_count), 1);
    firmware_tick(m, 1000);
    EXPECT_EQ(ram_read(m, ram::frame_count), 5) << "four redraws a second while the display is on";
}

TEST(ColdBoot, RestoresAFormattedWalker) {
    struct Case {
        u8 walk_byte;
        u8 activity_bits;
    };
    // The low two bits of the walk byte land one place higher in the flags: 3 gives 0x06 and 1
    // gives 0x02. 0xFC has both clear, and its upper bits must leave no trace under the mask.
    for (Case c : {Case{3, 0x06}, Case{1, 0x02}, Case{0xFC, 0x00}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        // 47,225 seconds is 13:07:05. The clock fields are binary-coded decimal, so hour 13 has to
        // read 0x13 and not 0x0D.
        format_walker_eeprom(m, 3600 * 13 + 60 * 7 + 5, c.walk_byte);
        cold_boot(m);
        EXPECT_EQ(ram_read(m, ram::activity_flags) & 0x06, c.activity_bits) << int(c.walk_byte);
        // The power state shares this byte with the walk bits, so loading one must leave the other
        // intact.
        EXPECT_EQ(ram_read(m, ram::activity_flags) & ACTIVITY_POWER_STATE_MASK, 0x10);
        EXPECT_EQ(m.clock_hour, 0x13);
        EXPECT_EQ(m.clock_minute, 0x07);
        EXPECT_EQ(m.clock_second, 0x05);
        EXPECT_EQ(ram_read(m, ram::shown_minute), 0x07);
        // The seed: EEPROM 0x0153–0x0156, the end of the identity record and its checksum
        // followed by the status block's first byte.
        EXPECT_EQ(read_be32(m, ram::random_state), static_cast<u32>(m.eeprom[0x0153] << 24 | m.eeprom[0x0154] << 16 |
                                                                    m.eeprom[0x0155] << 8 | m.eeprom[0x0156]));
        // The comparison above would also pass if all four bytes were 0, so the seed is checked
        // for that separately.
        EXPECT_NE(read_be32(m, ram::random_state), 0u);
    }
}

TEST(ColdBoot, ClampsAnOutOfRangeContrastInRamOnly) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    format_walker_eeprom(m, 0, 3);
    std::vector<u8> status(24, 0);
    // 12 << 3 is 0x60, which makes the byte 0xE2. The boot must lower the contrast field alone, to
    // 4, giving 0xA2 with bit 7 and the sound level bits unchanged.
    status[23] = static_cast<u8>(0x80 | (12 << 3) | 0x02);
    // Both copies get the same bytes, so contrast 12 is what the boot finds whichever copy it
    // reads.
    write_eeprom_record(m, 0x0156, status);
    write_eeprom_record(m, 0x0256, status);
    cold_boot(m);
    EXPECT_EQ(ram_read(m, ram::settings_byte), 0x80 | (4 << 3) | 0x02);
    EXPECT_EQ(m.eeprom[0x0156 + 23], status[23]);
    EXPECT_EQ(ram_read(m, ram::sound_level), 1);
}

TEST(ColdBoot, CompletesAnInterruptedCommit) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    format_walker_eeprom(m, 0, 3);
    // 0xA5 in both copies of the one-byte record marks a commit that was cut off. The boot then
    // has to copy the staged bytes to their final places, 0xD700 to 0x8F00 and 0xD480 to 0xCC00,
    // and set the marker back to 0.
    write_eeprom_record(m, 0x016F, {0xA5});
    write_eeprom_record(m, 0x026F, {0xA5});
    m.eeprom[0xD700] = 0x5A;  // staged route data
    m.eeprom[0xD480] = 0x3C;
    cold_boot(m);
    EXPECT_EQ(m.eeprom[0x8F00], 0x5A);
    EXPECT_EQ(m.eeprom[0xCC00], 0x3C);
    EXPECT_EQ(m.eeprom[0x016F], 0x00);
    EXPECT_EQ(m.eeprom[0x026F], 0x00);
    // Clearing the marker byte alone would leave a wrong checksum behind, so the records must be
    // valid again as well as 0.
    EXPECT_TRUE(eeprom_record_valid(m, 0x016F, 1));
    EXPECT_TRUE(eeprom_record_valid(m, 0x026F, 1));
}

TEST(FirmwareTick, ZeroMillisecondsStillRunsADuePassAndOutputsAFrame) {
    auto rig = booted_blank_walker();
    Machine& m = rig->m();
    // At 300 ms the last sample was at 250 ms and the next is due at 312.5 ms. A pass during the 0
    // ms tick can therefore only come from the button's wake request.
    firmware_tick(m, 300);
    u64 now = m.now;
    m.buttons = HOST_BUTTON_CENTRE;
    u8 index = ram_read(m, ram::sample_index);
    firmware_tick(m, 0);
    EXPECT_EQ(m.now, now);
    EXPECT_EQ(ram_read(m, ram::centre_wake_armed), 1) << "the wake request was handled";
    EXPECT_NE(ram_read(m, ram::sample_index), index) << "and a pass ran";
    u8 shown[FRAME_SIZE];
    compose_frame(m.lcd, shown);
    EXPECT_EQ(std::memcmp(shown, m.frame, FRAME_SIZE), 0) << "the host holds the current frame";
}

// A global, because frame_out is a plain function pointer and its user argument is already needed
// by host_frame_out. Each test that counts must set it to 0 first.
int frames_handed_out = 0;

void counting_frame_out(void* user, const u8* frame) {
    ++frames_handed_out;
    host_frame_out(user, frame);
}

TEST(FirmwareTick, AFrameIsHandedOutOnlyAfterTheDisplayChanged) {
    auto rig = booted_blank_walker();
    Machine& m = rig->m();
    m.services.frame_out = counting_frame_out;
    frames_handed_out = 0;
    firmware_tick(m, 10);
    EXPECT_EQ(frames_handed_out, 1) << "a freshly booted controller is shown";
    firmware_tick(m, 10);
    firmware_tick(m, 10);
    EXPECT_EQ(frames_handed_out, 1) << "nothing was drawn since";
    // 30 ms have passed, so 25 steps of 10 ms end at 280 ms: beyond the redraw at 250 ms and well
    // before the one at 500 ms.
    for (int step = 0; step < 25; ++step) firmware_tick(m, 10);
    EXPECT_EQ(frames_handed_out, 2) << "the first quarter-second redraw";

    lcd_data(m.lcd, 0x00);
    firmware_tick(m, 0);
    EXPECT_EQ(frames_handed_out, 3) << "any data byte makes the frame stale";
    clear_device_core(m);  // as a state restore does
    // The host pointer has to be in place again after the clear, before the tick hands a frame
    // out.
    m.host = &m.services;
    firmware_tick(m, 0);
    EXPECT_EQ(frames_handed_out, 4) << "a restored controller is shown";
}

TEST(FirmwareTick, AStillBlankWalkerDimsThenSleeps) {
    auto rig = booted_blank_walker();
    Machine& m = rig->m();
    struct Step {
        u32 seconds;  // run this long, then check
        u8 state;
    };
    // The checks fall at 59, 61, 89 and 91 s, one second on either side of the timeouts of 60 and
    // 90 s, which both count from the boot.
    for (Step s : {Step{59, POWER_DISPLAY_ON}, Step{2, POWER_AWAKE}, Step{28, POWER_AWAKE}, Step{2, POWER_ASLEEP}}) {
        run_for(m, s.seconds);
        EXPECT_EQ(power_state(m), s.state) << "at " << m.now / 32768 << " s";
    }
    EXPECT_EQ(m.lcd.power_save, 1);
    EXPECT_TRUE(frame_all_zero(m));
    EXPECT_EQ(m.sampling_enabled, 0);
    EXPECT_EQ(m.event_mask, 0x1C);
    u8 frames = ram_read(m, ram::frame_count);
    run_for(m, 3600);
    EXPECT_EQ(power_state(m), POWER_ASLEEP);
    EXPECT_EQ(ram_read(m, ram::frame_count), frames) << "no redraws while the display is off";
    // 91 s plus 3600 s is 3691 s, which holds 61 full minutes (3660 s).
    EXPECT_EQ(read_be16(m, ram::minute_count), 61) << "bookkeeping runs while asleep";
}

TEST(FirmwareTick, ShortPressWhileAsleepOnlyStartsSampling) {
    auto rig = booted_blank_walker();
    Machine& m = rig->m();
    // 100 s without a button or motion is past the 90 s timeout, so the walker is asleep.
    run_for(m, 100);
    ASSERT_EQ(power_state(m), POWER_ASLEEP);
    m.buttons = HOST_BUTTON_CENTRE;
    firmware_tick(m, 100);
    m.buttons = 0;
    // The 100 ms hold gives far fewer than the eight passes needed to switch the display on. This
    // further second has about sixteen, so a hold count that kept rising after the release would
    // show here.
    firmware_tick(m, 1000);
    EXPECT_EQ(power_state(m), POWER_ASLEEP);
    EXPECT_EQ(m.sampling_enabled, 1);
    EXPECT_EQ(ram_read(m, ram::buttons_pressed), 0);
}

TEST(FirmwareTick, HoldingCentreSwitchesTheDisplayOnAtTheEighthPass) {
    auto rig = booted_blank_walker();
    Machine& m = rig->m();
    run_for(m, 100);
    ASSERT_EQ(power_state(m), POWER_ASLEEP);
    m.buttons = HOST_BUTTON_CENTRE;
    firmware_tick(m, 0);  // the wake request's own pass counts 1
    EXPECT_EQ(ram_read(m, ram::centre_hold_count), 1);
    // Samples are 62.5 ms apart, so six take 375 ms and the extra 10 ms avoids stopping right on
    // one. The following 62 ms bring the total to 447 ms, past the seventh sample at 437.5 ms,
    // which is the eighth pass.
    firmware_tick(m, 6 * 1000 / 16 + 10);  // six more samples
    EXPECT_EQ(power_state(m), POWER_ASLEEP);
    EXPECT_EQ(ram_read(m, ram::centre_hold_count), 7);
    firmware_tick(m, 1000 / 16);
    EXPECT_EQ(power_state(m), POWER_DISPLAY_ON);
    EXPECT_EQ(m.lcd.power_save, 0);
    EXPECT_EQ(ram_read(m, ram::display_timeout), 60);
    EXPECT_EQ(ram_read(m, ram::awake_timeout), 90);
    EXPECT_EQ(m.event_mask & CLOCK_EVENT_QUARTER, CLOCK_EVENT_QUARTER);
    m.buttons = 0;
    u8 frames = ram_read(m, ram::frame_count);
    firmware_tick(m, 500);
    // frames + 2 is computed as int while the counter is one byte, so this relies on the count not
    // wrapping in between. The first 60 s add about 240 redraws, which leaves room.
    EXPECT_EQ(ram_read(m, ram::frame_count), frames + 2);
}

TEST(FirmwareTick, DisplayOffClearsTheWakeArming) {
    auto rig = booted_blank_walker();
    Machine& m = rig->m();
    // A screen that ignores buttons: on the blank walker's home the centre button would connect.
    device_write(m, ram::screen_state, 5);
    m.buttons = HOST_BUTTON_CENTRE;
    firmware_tick(m, 100);
    EXPECT_EQ(ram_read(m, ram::centre_wake_armed), 1);
    // The wait below runs in 10 ms steps, well inside the tolerance of 0.2 s, and gives up at 100
    // s so that a display that stays on fails the test instead of hanging it.
    m.buttons = 0;
    while (power_state(m) == POWER_DISPLAY_ON && m.now < 100 * 32768) firmware_tick(m, 10);
    EXPECT_NEAR(static_cast<double>(m.now) / 32768, 90.1, 0.2) << "the press set display_timeout to 90";
    EXPECT_EQ(power_state(m), POWER_AWAKE);
    EXPECT_EQ(ram_read(m, ram::centre_wake_armed), 0);
    EXPECT_EQ(ram_read(m, ram::centre_hold_count), 0);
}

TEST(SampleButtons, PressesReachTheScreensOnlyWithTheDisplayOn) {
    struct Case {
        u8 state;
        u8 host;
        u8 down, pressed;
    };
    for (Case c : {Case{POWER_DISPLAY_ON, HOST_BUTTON_LEFT, 0x04, 0x04}, Case{POWER_DISPLAY_ON, HOST_BUTTON_RIGHT, 0x08, 0x08},
                   Case{POWER_DISPLAY_ON, HOST_BUTTON_CENTRE, 0x02, 0x02}, Case{POWER_AWAKE, HOST_BUTTON_LEFT, 0x04, 0x00},
                   Case{POWER_ASLEEP, HOST_BUTTON_RIGHT, 0x08, 0x00}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        set_power_state(m, c.state);
        // Any index other than 0 would do: it makes the reset to 0 visible.
        device_write(m, ram::sample_index, 17);
        // Calling sample_buttons directly bypasses the tick, so the test fills host_buttons
        // itself, where the tick tests set m.buttons.
        m.host_buttons = c.host;
        sample_buttons(m);
        EXPECT_EQ(ram_read(m, ram::buttons_down), c.down);
        EXPECT_EQ(ram_read(m, ram::buttons_pressed), c.pressed);
        EXPECT_EQ(ram_read(m, ram::display_timeout), 90);
        EXPECT_EQ(ram_read(m, ram::sample_index), 0);
        sample_buttons(m);  // still held: no new press
        EXPECT_EQ(ram_read(m, ram::buttons_pressed), 0);
    }
}

TEST(SampleButtons, TheWakePressCountsAsACentrePress) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    set_power_state(m, POWER_DISPLAY_ON);
    // No button is held, so the pending flag alone must yield the centre bit 0x02. It must be
    // cleared in the same call, or one wake would count as a press at each sample.
    set_ram_bits(m, ram::system_flags, SYSTEM_WAKE_PRESS_PENDING);
    sample_buttons(m);
    EXPECT_EQ(ram_read(m, ram::buttons_pressed), 0x02);
    EXPECT_FALSE(ram_bit(m, ram::system_flags, SYSTEM_WAKE_PRESS_PENDING));
}

// A motion source that jumps by `motion_jump` on x after device time 10 s.
int motion_jump = 0;
void jumping_motion(void* user, i8* x, i8* y, i8* z) {
    // This relies on the rig passing the Machine as user. From 10 s on, x holds the jump during
    // even seconds and 0 during odd ones, so every change of second is a step of the full jump.
    const Machine& m = *static_cast<const Machine*>(user);
    *x = static_cast<i8>(m.now >= 10 * 32768 && (m.now / 32768) % 2 == 0 ? motion_jump : 0);
    *y = 0;
    *z = 64;
}

TEST(FirmwareTick, MotionAboveThirtyWakesASleepingWalker) {
    struct Case {
        int jump;
        u8 state;
    };
    // The limit is strict: a change of 30 is still rest and 31 is motion.
    for (Case c : {Case{30, POWER_ASLEEP}, Case{31, POWER_AWAKE}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        m.services.read_motion = jumping_motion;
        motion_jump = c.jump;
        cold_boot(m);
        // The motion source reports 64 on z, so the ring is filled with that resting value and the
        // jump on x stays the one change between samples.
        for (u16 i = 0; i < 64; ++i) device_write(m, static_cast<u16>(ram::samples_z + i), 64);
        // These three lines set up by hand what falling asleep leaves behind, which saves running
        // through the 90 s timeout.
        set_power_state(m, POWER_ASLEEP);
        m.sampling_enabled = 0;
        m.event_mask = 0x1C;
        run_for(m, 12);
        EXPECT_EQ(power_state(m), c.state) << c.jump;
        if (c.state == POWER_AWAKE) {
            EXPECT_EQ(m.sampling_enabled, 1);
            EXPECT_EQ(m.event_mask, 0x1D);
            EXPECT_EQ(ram_read(m, ram::awake_timeout), 28) << "30 at the wake (10 s), two seconds counted since";
        }
    }
}

TEST(FirmwareTick, WithoutMotionSamplesAreFlat) {
    auto rig = booted_blank_walker();
    Machine& m = rig->m();
    m.services.read_motion = nullptr;
    m.motion_mode = 2;
    // Two seconds give 32 samples, so the 20 slots checked below have all been written.
    firmware_tick(m, 2000);
    for (u16 i = 0; i < 20; ++i) {
        EXPECT_EQ(ram_read(m, static_cast<u16>(ram::samples_x + i)), 0);
        EXPECT_EQ(ram_read(m, static_cast<u16>(ram::samples_y + i)), 0);
        EXPECT_EQ(ram_read(m, static_cast<u16>(ram::samples_z + i)), 64);
    }
}

TEST(FirmwareTick, PacerFinishesAWindowEvenWhenNotRegistered) {
    auto rig = booted_blank_walker();
    Machine& m = rig->m();
    device_write(m, ram::window_steps, 8);
    device_write(m, ram::window_steps_counted, 0);
    // With 8 steps the pacer gains 8 a pass from 32, and step k comes once 32 + 8t exceeds 64k.
    // Step 8 therefore comes at pass 61, about 3.8 s in, and 5 s is enough.
    device_write(m, ram::step_pacer, 32);
    run_for(m, 5);
    EXPECT_EQ(read_be32(m, ram::lifetime_steps), 8u);
    EXPECT_EQ(read_be32(m, ram::today_steps), 8u);
}

TEST(FirmwareTick, ConnectionModeRunsTimeToTheTarget) {
    auto rig = booted_blank_walker();
    Machine& m = rig->m();
    firmware_tick(m, 500);
    write_be16(m, ram::main_mode, MODE_CONNECTION);
    m.events_held = 1;
    u64 target = m.now + ms_to_ticks(700);
    firmware_tick(m, 700);
    // Time runs to the target; a re-advertisement's random wait (at most 1440 ticks) that
    // began before it may carry time past it.
    EXPECT_GE(m.now, target);
    EXPECT_LE(m.now, target + 1440);
    u8 shown[FRAME_SIZE];
    compose_frame(m.lcd, shown);
    EXPECT_EQ(std::memcmp(shown, m.frame, FRAME_SIZE), 0) << "the host holds the current frame";
}

// Held in a global because the callback below ignores its user argument.
u8 reported_level = 0;
u8 level_of_test(void*) { return reported_level; }

TEST(HourlyCheck, RepairsTheRecordAndReadsTheLevel) {
    struct Case {
        u8 a, b;
        bool valid;
        bool level_slot;
        u8 level;
        bool low;
    };
    // (a + b + (b >> 4)) & 0x0F must equal a >> 4.
    for (Case c : {Case{0x00, 0x00, true, true, 21, false}, Case{0x31, 0x02, true, true, 20, true},
                   Case{0x32, 0x02, false, true, 0, true}, Case{0x31, 0x02, true, false, 0, false}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        write_eeprom_record(m, 0x0080, {c.a, c.b});
        write_eeprom_record(m, 0x0180, {c.a, c.b});
        reported_level = c.level;
        m.services.read_level = c.level_slot ? level_of_test : nullptr;
        // The low-level flag starts as the opposite of the expected result, so the check has to
        // write it in every case, including the one where no level can be read.
        device_write(m, ram::system_flags, SYSTEM_HOURLY_CHECK_DUE | (c.low ? 0 : SYSTEM_LOW_LEVEL));
        run_hourly_check(m);
        EXPECT_EQ(ram_read(m, ram::hourly_record), c.valid ? c.a : 0);
        EXPECT_EQ(m.eeprom[0x0080], c.valid ? c.a : 0);
        // The first byte is checked in the first copy and the second byte in the second copy, so a
        // repair that reached one copy alone would fail. For 0x32, 0x02 the sum is 0x34, whose low
        // digit 4 differs from 3, and both bytes become 0.
        EXPECT_EQ(m.eeprom[0x0181], c.valid ? c.b : 0);
        EXPECT_EQ(ram_bit(m, ram::system_flags, SYSTEM_LOW_LEVEL), c.low);
        EXPECT_FALSE(ram_bit(m, ram::system_flags, SYSTEM_HOURLY_CHECK_DUE));
    }
}

}  // namespace
