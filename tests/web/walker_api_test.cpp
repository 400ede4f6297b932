// The page's interface, built natively: the same calls main.js makes, on the one walker the
// module holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "support/golden_frames.h"
#include "support/test_machine.h"
#include "web/walker_api.h"

namespace {

constexpr u32 STATE_LENGTH = 6216;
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
    const double saved_at = walker_device_seconds();
    std::unique_ptr<u8[]> state(new u8[STATE_LENGTH]);
    std::memcpy(state.get(), walker_state_buffer(), STATE_LENGTH);

    run_seconds(5);
    std::memcpy(walker_state_buffer(), state.get(), STATE_LENGTH);
    ASSERT_EQ(walker_boot(STATE_LENGTH), 1);
    EXPECT_EQ(walker_today_steps(), steps);
    EXPECT_EQ(walker_device_seconds(), saved_at);

    std::memcpy(walker_state_buffer(), state.get(), STATE_LENGTH);
    EXPECT_EQ(walker_boot(STATE_LENGTH - 1), 0) << "a short state boots fresh";
    EXPECT_EQ(walker_device_seconds(), 0.0);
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
