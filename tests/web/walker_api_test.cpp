// The page's interface, built natively: the same calls main.js makes, on the one walker the
// module holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "support/golden_frames.h"
#include "support/test_machine.h"
#include "frontend/state_format.h"
#include "web/walker_api.h"

namespace {

constexpr u32 STATE_LENGTH = 6216 + 24;  // the core, then the trailer naming the EEPROM image
constexpr u32 SCREEN_HOME = 0;

void install_open_rom() {
    const std::vector<u8>& rom = open_rom_image();
    std::memcpy(walker_rom_buffer(), rom.data(), rom.size());
    ASSERT_EQ(walker_install_rom(static_cast<u32>(rom.size())), 1);
}

void put_demo_walker() {
    auto scratch = make_test_machine();
    load_demo_walker(*scratch);
    std::memcpy(walker_eeprom(), scratch->eeprom, EEPROM_SIZE);
}

void run_seconds(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 100); ++i) walker_tick(10);
}

// A phone carried while walking: gravity on z with a 2 Hz bounce, a 1 Hz sway on x (m/s²),
// read fresh before every 10 ms tick.
void walk_with_phone(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
        double t = i / 100.0;
        walker_set_phone_motion(1.8 * std::sin(2 * M_PI * t), 0.9 * std::sin(1 + 4 * M_PI * t),
                                9.81 + 6 * std::sin(4 * M_PI * t));
        walker_tick(10);
    }
}

TEST(WalkerApi, OnlyARomSizedImageInstalls) {
    for (u32 length : {0u, 49151u, 49153u, 65536u}) EXPECT_EQ(walker_install_rom(length), 0) << length;
    install_open_rom();
}

TEST(WalkerApi, ForeignMeansNeitherBlankNorFormattedForThisRom) {
    install_open_rom();
    std::memset(walker_eeprom(), 0xFF, EEPROM_SIZE);
    EXPECT_EQ(walker_eeprom_is_foreign(), 0) << "blank";
    put_demo_walker();
    EXPECT_EQ(walker_eeprom_is_foreign(), 0) << "our demo walker";
    walker_eeprom()[7] ^= 0x01;
    EXPECT_EQ(walker_eeprom_is_foreign(), 1) << "signature differs";
    walker_eeprom()[7] ^= 0x01;
    walker_eeprom()[0x9000] = 0x12;  // formatted, with content of its own: still ours
    EXPECT_EQ(walker_eeprom_is_foreign(), 0);
}

// The phone's readings reach the step detector; the page's state round trip keeps them.
TEST(WalkerApi, PhoneStepsSurviveTheSaveStateAndABadStateBootsFresh) {
    install_open_rom();
    put_demo_walker();
    ASSERT_EQ(walker_boot(0), 0) << "no state: a cold boot";
    EXPECT_EQ(walker_screen_state(), SCREEN_HOME);
    EXPECT_EQ(walker_take_frame_change(), 1);

    walk_with_phone(20);
    u32 steps = walker_today_steps();
    EXPECT_GE(steps, 24u);
    EXPECT_LE(steps, 44u);

    walker_stop_phone_motion();  // back to the synthesised still: no more steps once the pacer is done
    run_seconds(10);
    steps = walker_today_steps();
    run_seconds(10);
    EXPECT_EQ(walker_today_steps(), steps);

    ASSERT_EQ(walker_save_state(), STATE_LENGTH);
    EXPECT_EQ(std::memcmp(walker_state_buffer() + 6216, STATE_TRAILER_TAG, sizeof STATE_TRAILER_TAG), 0);
    const double saved_at = walker_device_seconds();
    std::unique_ptr<u8[]> state(new u8[STATE_LENGTH]);
    std::memcpy(state.get(), walker_state_buffer(), STATE_LENGTH);

    run_seconds(5);
    std::memcpy(walker_state_buffer(), state.get(), STATE_LENGTH);
    ASSERT_EQ(walker_boot(STATE_LENGTH), 1);
    EXPECT_EQ(walker_today_steps(), steps);
    EXPECT_EQ(walker_device_seconds(), saved_at);

    std::memcpy(walker_state_buffer(), state.get(), STATE_LENGTH);
    EXPECT_EQ(walker_boot(STATE_LENGTH - 1), BOOT_REFUSED_UNREADABLE) << "a short state boots fresh";
    EXPECT_EQ(walker_device_seconds(), 0.0);
}

// A state is restored only over the walker it belongs to: a blank or foreign image cold-boots
// (and so gets formatted) without it.
TEST(WalkerApi, AStateOverAnotherImageIsRefused) {
    install_open_rom();
    put_demo_walker();
    walker_boot(0);
    run_seconds(3);
    const u32 length = walker_save_state();
    std::unique_ptr<u8[]> state(new u8[length]);
    std::memcpy(state.get(), walker_state_buffer(), length);

    struct Case {
        const char* what;
        void (*image)();
        int verdict;
    };
    const Case cases[] = {
        {"its own image", put_demo_walker, BOOT_RESTORED},
        {"a blank image", [] { std::memset(walker_eeprom(), 0xFF, EEPROM_SIZE); }, BOOT_REFUSED_OTHER_WALKER},
        {"a foreign image", [] { std::memset(walker_eeprom(), 0x5A, EEPROM_SIZE); }, BOOT_REFUSED_OTHER_WALKER},
    };
    for (const Case& c : cases) {
        c.image();
        std::memcpy(walker_state_buffer(), state.get(), length);
        EXPECT_EQ(walker_boot(length), c.verdict) << c.what;
        EXPECT_EQ(std::strlen(walker_boot_reason()) > 0, c.verdict < 0) << c.what;
        EXPECT_EQ(walker_device_seconds() > 0.0, c.verdict == BOOT_RESTORED) << c.what;
    }
}

// The page repaints only when the levels changed, and sleeps until the next quarter-second
// event, the only one that redraws: a frame changes only right after one.
TEST(WalkerApi, FramesChangeOnlyAtQuarterEvents) {
    install_open_rom();
    put_demo_walker();
    walker_boot(0);
    run_seconds(2);
    walker_take_frame_change();
    std::vector<u8> shown(walker_frame(), walker_frame() + FRAME_SIZE);
    int changes = 0;
    int turns = 0;
    for (double device_seconds = walker_device_seconds(); walker_device_seconds() < device_seconds + 20; ++turns) {
        double wait_ms = walker_ms_to_next_quarter();
        ASSERT_GT(wait_ms, 0.0);
        ASSERT_LE(wait_ms, 250.0);
        // Up to just before the event: nothing changes.
        walker_run_real_time(wait_ms - 2);
        ASSERT_EQ(walker_take_frame_change(), 0) << "before the quarter, turn " << turns;
        walker_run_real_time(4);
        if (walker_take_frame_change()) {
            ++changes;
            EXPECT_NE(std::memcmp(shown.data(), walker_frame(), FRAME_SIZE), 0) << "a change that changed nothing";
            shown.assign(walker_frame(), walker_frame() + FRAME_SIZE);
        } else {
            EXPECT_EQ(std::memcmp(shown.data(), walker_frame(), FRAME_SIZE), 0) << "a change not reported";
        }
    }
    EXPECT_EQ(walker_power_state(), 2u) << "the display stayed on";
    EXPECT_GT(changes, 0) << "the home screen moves";
    EXPECT_LT(changes, turns) << "some redraws draw the same frame";
}

// The status line's readings.
TEST(WalkerApi, StatusReadings) {
    install_open_rom();
    put_demo_walker();
    walker_boot(0);
    run_seconds(75);
    EXPECT_EQ(walker_is_registered(), 1) << "the demo walker";
    const u32 clock = walker_clock();
    EXPECT_EQ(clock >> 8, 0x0001u) << "00:01, BCD";
    EXPECT_EQ(clock & 0xF0, 0x10u) << "second 1x, BCD";
    EXPECT_EQ(walker_watts(), 100u) << "the demo walker's watts";
    std::memset(walker_eeprom(), 0xFF, EEPROM_SIZE);
    walker_boot(0);
    run_seconds(1);
    EXPECT_EQ(walker_is_registered(), 0) << "a blank walker";
}

// The beep of the centre button reaches the page as timed changes, however short it is,
// oldest first, ending silent.
TEST(WalkerApi, TheBuzzersChangesWaitWithTheirDeviceTime) {
    install_open_rom();
    put_demo_walker();
    walker_boot(0);
    run_seconds(1);
    walker_forget_tone_changes();
    const double pressed_at = walker_device_seconds();
    walker_set_buttons(HOST_BUTTON_CENTRE);
    run_seconds(0.2);
    walker_set_buttons(0);
    run_seconds(1);
    EXPECT_EQ(walker_screen_state(), 1u) << "the menu";

    const int count = walker_tone_change_count();
    ASSERT_GE(count, 2);
    bool sounded = false;
    double previous = pressed_at;
    for (int i = 0; i < count; ++i) {
        sounded = sounded || (walker_tone_change_frequency(i) != 0 && walker_tone_change_level(i) != 0);
        EXPECT_GE(walker_tone_change_seconds(i), previous) << i;
        EXPECT_LE(walker_tone_change_seconds(i), walker_device_seconds()) << i;
        previous = walker_tone_change_seconds(i);
    }
    EXPECT_TRUE(sounded);
    EXPECT_EQ(walker_tone_change_level(count - 1), 0u) << "ends silent";
    EXPECT_EQ(walker_tone_change_frequency(count), 0u) << "past the count reads 0";

    walker_forget_tone_changes();
    EXPECT_EQ(walker_tone_change_count(), 0);
}

// A tap that comes and goes between two turns of the page's loop still reaches the walker.
TEST(WalkerApi, ATapBetweenTwoTicksOpensTheMenu) {
    install_open_rom();
    put_demo_walker();
    walker_boot(0);
    run_seconds(1);
    walker_set_buttons(HOST_BUTTON_CENTRE);
    walker_set_buttons(0);
    run_seconds(1);
    EXPECT_EQ(walker_screen_state(), 1u) << "the menu";
}

// Real time in page-sized slices keeps the walker's clock; a long absence in one-second
// slices, as the page catches up, lands on the same device time.
TEST(WalkerApi, RealTimeSlicesKeepTheClock) {
    install_open_rom();
    put_demo_walker();
    walker_boot(0);
    for (int i = 0; i < 600; ++i) walker_run_real_time(1000.0 / 60.0);  // ten seconds of frames
    EXPECT_NEAR(walker_device_seconds(), 10.0, 0.002);
    for (int i = 0; i < 3600; ++i) walker_run_real_time(1000.0);
    EXPECT_NEAR(walker_device_seconds(), 3610.0, 0.002);
}

// Time away as the page measures and runs it: the window's rules, slices of at most a minute.
TEST(WalkerApi, TimeAwayIsMeasuredAndRunInSlices) {
    constexpr double SAVED_AT = 1.7e12;  // ms since 1970
    constexpr double HOUR = 3600e3;
    struct Case {
        double now;
        double run_ms;
        int kind;
    };
    for (const Case& c : {Case{SAVED_AT + HOUR, HOUR, 1}, Case{SAVED_AT - HOUR, 0, 2}, Case{SAVED_AT + 400 * 24 * HOUR, 0, 3}}) {
        EXPECT_EQ(walker_measure_time_away(SAVED_AT, c.now), c.run_ms) << c.now - SAVED_AT;
        EXPECT_EQ(walker_time_away_kind(), c.kind) << c.now - SAVED_AT;
    }
    install_open_rom();
    put_demo_walker();
    walker_boot(0);
    EXPECT_EQ(walker_run_time_away_slice(HOUR), 60000.0);
    EXPECT_EQ(walker_run_time_away_slice(1000), 1000.0);
    EXPECT_NEAR(walker_device_seconds(), 61.0, 0.001);
    EXPECT_STREQ(walker_describe_duration(HOUR + 12 * 60e3), "1 h 12 min");
}

// The demo walker connects with nobody there: before each of its 19 re-advertisements it waits
// at random, inside one pass. The page's real time pays those waits back, so device time is
// never ahead of the page's clock by more than the one wait (1,440 ticks at most), and once
// the connection has given up the two agree.
TEST(WalkerApi, RealTimePaysBackTheWaitsOfAConnection) {
    install_open_rom();
    put_demo_walker();
    walker_boot(0);
    constexpr double FRAME_MS = 1000.0 / 60.0;
    double real_seconds = 0;
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            walker_run_real_time(FRAME_MS);
            real_seconds += FRAME_MS / 1000.0;
            ASSERT_LE(walker_device_seconds(), real_seconds + 1440.0 / 32768.0) << "at " << real_seconds << " s";
        }
    };
    for (int press = 0; press < 2; ++press) {  // the menu opens on Connect, then connects
        walker_set_buttons(HOST_BUTTON_CENTRE);
        ASSERT_NO_FATAL_FAILURE(frames(12));
        walker_set_buttons(0);
        ASSERT_NO_FATAL_FAILURE(frames(30));
    }
    ASSERT_NO_FATAL_FAILURE(frames(4 * 60));
    EXPECT_EQ(walker_screen_state(), 14u) << "the connection gave up";
    EXPECT_NEAR(walker_device_seconds(), real_seconds, 0.002);
}

}  // namespace
