// Golden screenshots of every screen of the home, menu and information states, drawn from the
// demo walker's pictures and messages after a cold boot. Each case sets the screen's RAM,
// redraws as the firmware tick does and compares the frame with tests/golden/screens/.
#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/journal/walk_records.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/ui_input.h"
#include "firmware/ui/ui_render.h"
#include "support/golden_frames.h"
#include "support/test_machine.h"

namespace {

// Each test gets its own booted machine, so nothing carries over between tests. A case writes RAM
// and EEPROM directly or sends button presses, then golden redraws the screen and compares the
// composed frame with the stored one.
class ScreenGoldens : public ::testing::Test {
protected:
    // The machine must be declared before the reference, since members are initialised in
    // declaration order.
    std::unique_ptr<Machine> machine = make_test_machine();
    Machine& m = *machine;

    void SetUp() override {
        // The image goes in before the boot, and the fixed values below go in after it, so the
        // boot cannot replace them.
        ASSERT_NO_FATAL_FAILURE(load_demo_walker(m));
        cold_boot(m);
        set(ram::sound_level, 0);
        set(ram::frame_count, 0);
        // A fixed generator state makes whatever is drawn from it the same on each run.
        write_be32(m, ram::random_state, 0x13579BDF);
        set(ram::shown_hour, 0x12);
        set(ram::shown_minute, 0x34);
        set(ram::shown_second, 0x56);
    }

    u8 get(u16 address) const { return ram_read(m, address); }
    void set(u16 address, u8 value) { device_write(m, address, value); }

    // Writes the screen's state directly, without ui_input, so whatever a button press would
    // prepare on the way in must be set by the test. Omitted arguments reset sub and step to 0.
    void show(u8 state, u8 sub = 0, u8 step = 0) {
        set(ram::screen_state, state);
        set(ram::screen_sub, sub);
        set(ram::screen_step, step);
    }

    // The order matters: the frame count is set before drawing because blinking parts depend on
    // it, and the banks are flipped before the frame is composed from the display.
    Frame redraw(u8 frame_count) {
        set(ram::frame_count, frame_count);
        // Without clearing, pixels from an earlier screen could remain where the new one draws
        // nothing.
        for (u8 page = 0; page < 8; ++page) clear_bank_page(m, page);
        ui_render(m);
        flip_display_bank(m);
        set(ram::frame_count, static_cast<u8>(get(ram::frame_count) + 1));
        Frame frame{};
        compose_frame(m.lcd, frame.data());
        return frame;
    }

    void golden(const std::string& name, u8 frame_count = 0) { expect_golden_frame("screens", name, redraw(frame_count)); }

    void press(u8 buttons) {
        set(ram::buttons_pressed, buttons);
        // The press is cleared after this call, so a later ui_input call does not act on it again.
        ui_input(m);
        set(ram::buttons_pressed, 0);
    }

    // The route's own creatures and items in every slot, and all holdings flags.
    void fill_holdings() {
        // Caught slots are 16 bytes each and take whole creature records. Found slots are 4 bytes
        // each and get only a 2-byte id, from route items 3 to 5: slot 2 at 0xCEC4 takes the id at
        // 0x8F96.
        for (u16 k = 0; k < 3; ++k) {
            for (u16 i = 0; i < 16; ++i) m.eeprom[0xCE8C + 16 * k + i] = m.eeprom[0x8F52 + 16 * k + i];
            m.eeprom[0xCEBC + 4 * k] = m.eeprom[0x8F8C + 2 * (3 + k)];
            m.eeprom[0xCEBC + 4 * k + 1] = m.eeprom[0x8F8D + 2 * (3 + k)];
        }
    }
    // Received slot k gets route item k, so slot 7 at 0xCEE4 takes the id at 0x8F9A.
    void fill_received(std::initializer_list<int> slots) {
        for (int k : slots) {
            m.eeprom[0xCEC8 + 4 * k] = m.eeprom[0x8F8C + 2 * k];
            m.eeprom[0xCEC9 + 4 * k] = m.eeprom[0x8F8D + 2 * k];
        }
    }
    // Enters through the menu, so that ui_input does its own setup of the inventory instead of
    // show writing the state directly.
    void open_inventory_from_menu() {
        show(1);
        set(ram::menu_cursor, 4);
        press(0x02);
    }
};

TEST_F(ScreenGoldens, Home) {
    write_be32(m, ram::today_steps, 4321);
    golden("home");
    golden("home_frame2", 2);
}

TEST_F(ScreenGoldens, HomeWalkingSprite) {
    // The two pictures differ in bit 2 of the second screen variable, which gives the direction.
    // Both variables are written again before the second redraw, so it does not depend on what the
    // first one left there.
    write_be32(m, ram::today_steps, 777);
    set(ram::system_flags, get(ram::system_flags) | 0x80);
    set(ram::screen_vars, 48);
    set(ram::screen_vars + 1, 0x07);  // small sprite moving right
    golden("home_walking_right", 1);
    set(ram::screen_vars, 48);
    set(ram::screen_vars + 1, 0x03);
    golden("home_walking_left", 2);
}

TEST_F(ScreenGoldens, HomeEventPendingAndHoldings) {
    fill_holdings();
    m.eeprom[0xB800] = 0x3F;
    write_be32(m, ram::today_steps, 99'999);
    show(0, 2, 40);
    golden("home_event_and_holdings");
}

TEST_F(ScreenGoldens, HomeUnregistered) {
    set(ram::activity_flags, 0x10);
    golden("home_unregistered");
    golden("home_unregistered_blink", 4);
}

TEST_F(ScreenGoldens, Menu) {
    write_be16(m, ram::watts, 1234);
    for (u8 item = 0; item < 6; ++item) {
        show(1);
        set(ram::menu_cursor, item);
        // Even items are drawn at frame count 0 and odd ones at 1, which covers both counts with
        // six pictures.
        golden("menu_item" + std::to_string(item), item & 1);
    }
}

TEST_F(ScreenGoldens, MenuRefusalsAndLowLevelIcon) {
    set(ram::menu_cursor, 0);
    for (u8 refusal = 1; refusal <= 3; ++refusal) {
        show(1, refusal);
        golden("menu_refusal" + std::to_string(refusal), 2);
    }
    // Resets sub to 0, so the low-level picture carries no refusal message.
    show(1);
    set(ram::system_flags, get(ram::system_flags) | 0x02);
    golden("menu_low_level");
}

TEST_F(ScreenGoldens, SlotReplace) {
    fill_holdings();
    show(7, 4, 1);
    set(ram::screen_vars, 1);
    golden("slot_replace_item");
    show(7, 2, 2);
    set(ram::screen_vars, 0);
    golden("slot_replace_creature", 1);
}

TEST_F(ScreenGoldens, Profile) {
    write_be32(m, ram::lifetime_steps, 123'456);
    write_be16(m, ram::day_count, 42);
    for (u16 day = 1; day <= 7; ++day) {
        // Every day gets its own total, so a picture of the wrong day would differ. Day 3 is 3011,
        // or 0x00000BC3, stored high byte first at 0xCEF8.
        u32 steps = 1000u * day + 11;
        for (int b = 0; b < 4; ++b) m.eeprom[0xCEEC + 4 * day + b] = static_cast<u8>(steps >> (24 - 8 * b));
    }
    show(8, 0);
    golden("profile_card");
    show(8, 3);
    golden("profile_day3");
    show(8, 7);
    golden("profile_day7");
    // 8760 hours are 365 days. The count is set only now, so the card and day pictures above are
    // drawn without it.
    write_be32(m, ram::hour_count, 8760);
    show(8, 0, 1);
    golden("profile_reward_offered", 2);
    show(8, 0, 2);
    golden("profile_reward_claimed", 2);
}

TEST_F(ScreenGoldens, Settings) {
    show(9, 0, 1);
    golden("settings_choices");
    show(9, 1, 0);
    golden("settings_sound");
    // The contrast step sits in bits 3 to 6 of the settings byte. The mask clears those bits and 9
    // << 3 = 0x48 fills them, leaving the sound bits as they were.
    show(9, 2, 1);
    set(ram::settings_byte, static_cast<u8>((get(ram::settings_byte) & ~0x78) | (9 << 3)));
    golden("settings_contrast9", 1);
}

TEST_F(ScreenGoldens, Inventory) {
    fill_holdings();
    // The two filled slots are not neighbours, so the received list has to cope with empty slots
    // between them.
    fill_received({1, 7});
    m.eeprom[0xB800] = 0x10;
    open_inventory_from_menu();
    ASSERT_EQ(get(ram::screen_state), 10);
    golden("inventory_companion");
    press(0x08);
    golden("inventory_creature", 1);
    for (int i = 0; i < 4; ++i) press(0x08);
    golden("inventory_found_item");
    press(0x02);
    ASSERT_EQ(get(ram::screen_state), 11);
    golden("received_items");
    press(0x08);
    golden("received_items_second", 1);
}

TEST_F(ScreenGoldens, InventoryWithoutReceivedItems) {
    fill_holdings();
    open_inventory_from_menu();
    golden("inventory_no_received");
}

TEST_F(ScreenGoldens, EventMessages) {
    write_be16(m, ram::event_steps, 1200);
    for (u8 kind = 1; kind <= 7; ++kind) {
        // An event changes the EEPROM as well as RAM, and kind 7 even replaces route data, so each
        // kind starts from a newly loaded and booted walker.
        ASSERT_NO_FATAL_FAILURE(load_demo_walker(m));
        cold_boot(m);
        set(ram::sound_level, 0);
        write_be32(m, ram::random_state, 0x13579BDF);
        write_be16(m, ram::event_steps, 1200);
        home_event_start(m, kind);
        // Button C moves to the next message record. The limit of six ends the loop even if the
        // screen never leaves state 12, and the check below then fails.
        for (int record = 0; record < 6 && get(ram::screen_state) == 12; ++record) {
            golden("event" + std::to_string(kind) + "_record" + std::to_string(record), 2);
            press(0x02);
        }
        EXPECT_EQ(get(ram::screen_state), 0) << "event " << int(kind) << " ends at home";
    }
}

}  // namespace
