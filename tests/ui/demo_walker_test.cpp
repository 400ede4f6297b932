// The demo walker driven as a user drives it: host button bits held and released around
// firmware ticks of 10 ms, motion from the host's synthesised walk.
#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/firmware_tick.h"
#include "support/golden_frames.h"
#include "support/test_machine.h"

namespace {

constexpr u8 CENTRE = HOST_BUTTON_CENTRE, LEFT = HOST_BUTTON_LEFT, RIGHT = HOST_BUTTON_RIGHT;

class DemoWalker : public ::testing::Test {
protected:
    std::unique_ptr<Machine> machine = make_test_machine();
    Machine& m = *machine;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(load_demo_walker(m));
        cold_boot(m);
        run_ms(500);
    }

    void run_ms(u32 ms) {
        for (u32 t = 0; t < ms; t += 10) firmware_tick(m, 10);
    }
    // Holds the buttons for 0.2 s, then releases them for 0.4 s (sounds have time to end).
    void press(u8 host_buttons) {
        m.buttons = host_buttons;
        run_ms(200);
        m.buttons = 0;
        run_ms(400);
    }
    u8 get(u16 address) const { return ram_read(m, address); }
    u8 state() const { return get(ram::screen_state); }
};

struct Press {
    u8 buttons;
    u8 state;
    u8 sub;  // screen_sub, or menu_cursor in the menu
};

TEST_F(DemoWalker, ThroughMenuProfileAndSettingsBackHome) {
    ASSERT_EQ(state(), 0);
    ASSERT_TRUE(ram_bit(m, ram::activity_flags, ACTIVITY_REGISTERED)) << "the demo walker is registered";
    u8 sound_before = (get(ram::settings_byte) >> 1) & 3;
    const Press path[] = {
        {CENTRE, 1, 2}, {RIGHT, 1, 3}, {CENTRE, 8, 0}, {RIGHT, 8, 1}, {LEFT, 8, 0}, {LEFT, 1, 3},
        {RIGHT, 1, 4},  {RIGHT, 1, 5}, {CENTRE, 9, 0}, {CENTRE, 9, 1}, {RIGHT, 9, 1}, {CENTRE, 0, 0},
    };
    int n = 0;
    for (const Press& p : path) {
        press(p.buttons);
        ++n;
        EXPECT_EQ(state(), p.state) << "after press " << n;
        EXPECT_EQ(state() == 1 ? get(ram::menu_cursor) : get(ram::screen_sub), p.sub) << "after press " << n;
    }
    u8 sound_after = (get(ram::settings_byte) >> 1) & 3;
    EXPECT_EQ(sound_after, (sound_before + 1) % 3);
    EXPECT_EQ((m.eeprom[0x0156 + 23] >> 1) & 3, sound_after) << "settings saved on leaving";
    EXPECT_EQ(get(ram::screen_vars), 32) << "the companion back at x = 32";
}

TEST_F(DemoWalker, ItemSearchPaysItsWattsWithAStatusSave) {
    write_be16(m, ram::watts, 5);
    press(CENTRE);  // menu, item 2
    press(LEFT);    // item 1: the item search costs 3
    press(CENTRE);
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(read_be16(m, ram::watts), 2);
    EXPECT_EQ(m.eeprom[0x0156 + 14] << 8 | m.eeprom[0x0156 + 15], 2) << "status saved";
}

TEST_F(DemoWalker, RefusedEncounterSearchShowsItsMessageUntilAButton) {
    write_be16(m, ram::watts, 9);
    press(RIGHT);  // menu on item 0
    EXPECT_EQ(get(ram::menu_cursor), 0);
    press(CENTRE);
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(get(ram::screen_sub), 1);
    EXPECT_EQ(read_be16(m, ram::watts), 9);
    press(LEFT);
    EXPECT_EQ(get(ram::screen_sub), 0);
    EXPECT_EQ(state(), 1) << "the button only cleared the message";
}

TEST_F(DemoWalker, WalkingMovesTheCompanionAndCountsToday) {
    m.motion_mode = 1;
    run_ms(30'000);
    EXPECT_GT(read_be32(m, ram::today_steps), 0u);
    EXPECT_TRUE(ram_bit(m, ram::system_flags, SYSTEM_WINDOW_HAD_STEPS));
    EXPECT_EQ(get(ram::screen_vars + 1) & 0x02, 0x02) << "the small sprite walks";
    EXPECT_EQ(state(), 0);
}

// The walk of the headless demonstration: walking all along, home → menu → profile → back →
// settings → sound page → home, then the home screen shows the walking companion and the steps.
TEST_F(DemoWalker, WalkingThroughProfileAndSettingsEndsOnAMovingHomeScreen) {
    m.motion_mode = 1;
    run_ms(20'000);
    for (u8 buttons : {CENTRE, RIGHT, CENTRE, LEFT, RIGHT, RIGHT, CENTRE, CENTRE, CENTRE}) press(buttons);
    EXPECT_EQ(state(), 0);
    run_ms(10'000);
    EXPECT_EQ(state(), 0);
    EXPECT_GT(read_be32(m, ram::today_steps), 0u);
    EXPECT_EQ(get(ram::screen_vars + 1) & 0x02, 0x02) << "the small sprite walks";
    bool steps_shown = false, companion_shown = false;
    for (int y = 48; y < 64; ++y)
        for (int x = 88; x < 96; ++x) steps_shown |= m.frame[y * FRAME_WIDTH + x] != 0;
    for (int y = 24; y < 48; ++y)
        for (int x = 32; x < 96; ++x) companion_shown |= m.frame[y * FRAME_WIDTH + x] != 0;
    EXPECT_TRUE(steps_shown);
    EXPECT_TRUE(companion_shown);
}

}  // namespace
