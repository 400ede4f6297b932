// Golden screens of both games, drawn from the demo walker's pictures and messages: each
// frame is compared with tests/golden/games/NAME.pgm. A failing comparison writes the frame
// drawn beside it as NAME.actual.pgm. To rebaseline on purpose, run the tests with
// STEPWALKER_UPDATE_GOLDEN=1 in the environment (tests/golden/README.md).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/graphics/display_startup.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/timing/random_finds.h"
#include "firmware/ui/encounter.h"
#include "firmware/ui/encounter_search.h"
#include "firmware/ui/item_search.h"
#include "firmware/ui/ui_render.h"
#include "support/golden_frames.h"
#include "support/test_machine.h"

namespace {

class GameGoldens : public ::testing::Test {
protected:
    std::unique_ptr<Machine> machine = make_test_machine();
    Machine& m = *machine;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(load_demo_walker(m));
        init_display(m);
        write_be32(m, ram::random_state, 0x2468ACE1);
        device_write(m, ram::activity_flags, ACTIVITY_REGISTERED | ACTIVITY_COMPANION_WALKS | 0x10);
        write_be16(m, ram::watts, 40);
        device_write(m, ram::sound_level, 0);  // silent: no phase waits for a sound
    }

    u8 var(u16 address) const { return ram_read(m, address); }
    void set(u16 address, u8 value) { device_write(m, address, value); }

    void press(void (*input)(Machine&), u8 buttons) {
        set(ram::buttons_pressed, buttons);
        input(m);
        set(ram::buttons_pressed, 0);
    }

    // One redraw as the firmware tick makes it: cleared bank, the screen, flip, frame count.
    Frame redraw() {
        for (u8 page = 0; page < 8; ++page) clear_bank_page(m, page);
        ui_render(m);
        flip_display_bank(m);
        set(ram::frame_count, static_cast<u8>(var(ram::frame_count) + 1));
        Frame frame{};
        compose_frame(m.lcd, frame.data());
        return frame;
    }

    void expect_golden(const std::string& name, const Frame& frame) { expect_golden_frame("games", name, frame); }

    // ---- the item search ----

    void start_item_search_game() {
        set(ram::screen_state, 2);
        start_item_search(m);
    }
    void move_item_cursor_to(u8 spot) {
        while (var(item_search_ram::cursor) != spot) press(item_search_input, 0x08);
    }

    // ---- the encounter ----

    void start_encounter(u8 creature) {
        set(ram::screen_state, 3);
        set(ram::screen_sub, creature);
        begin_encounter(m);
    }
    // One input call without buttons, then a redraw: the encounter's frames advance as on the walker.
    Frame step_encounter() {
        press(encounter_input, 0);
        return redraw();
    }
    // Redraws with input in between until the encounter reaches `phase` (at most 100 redraws).
    Frame run_encounter_to(u8 phase, u8 buttons_on_each_call = 0) {
        Frame frame{};
        for (int redraws = 0; redraws < 100 && var(encounter_ram::phase) != phase; ++redraws) {
            press(encounter_input, buttons_on_each_call);
            frame = redraw();
        }
        return frame;
    }
};

TEST_F(GameGoldens, ItemSearch) {
    start_item_search_game();
    u8 hidden = var(item_search_ram::hidden_spot);
    move_item_cursor_to(static_cast<u8>((hidden + 3) % 6));
    expect_golden("item_search_choose", redraw());

    press(item_search_input, 0x02);
    redraw();
    expect_golden("item_search_reveal", redraw());
    while (var(item_search_ram::phase) == ITEM_SEARCH_REVEAL) {
        press(item_search_input, 0);
        redraw();
    }
    expect_golden("item_search_missed", redraw());
    press(item_search_input, 0x02);
    expect_golden("item_search_hint", redraw());
    press(item_search_input, 0x02);

    move_item_cursor_to(hidden);
    press(item_search_input, 0x02);
    while (var(item_search_ram::phase) == ITEM_SEARCH_REVEAL) {
        press(item_search_input, 0);
        redraw();
    }
    ASSERT_EQ(var(item_search_ram::phase), ITEM_SEARCH_FOUND);
    expect_golden("item_search_found", redraw());
}

TEST_F(GameGoldens, ItemSearchTwoMissesShowTheHiddenSpot) {
    start_item_search_game();
    u8 hidden = var(item_search_ram::hidden_spot);
    for (int miss = 1; miss <= 2; ++miss) {
        move_item_cursor_to(static_cast<u8>((hidden + miss) % 6));
        press(item_search_input, 0x02);
        while (var(item_search_ram::phase) == ITEM_SEARCH_REVEAL) {
            press(item_search_input, 0);
            redraw();
        }
        if (miss == 1) {
            press(item_search_input, 0x02);
            press(item_search_input, 0x02);
        }
    }
    expect_golden("item_search_missed_twice", redraw());
}

TEST_F(GameGoldens, ItemSearchVariantRouteWatts) {
    set(ram::settings_byte, 0x01);
    start_item_search_game();
    move_item_cursor_to(var(item_search_ram::hidden_spot));
    press(item_search_input, 0x02);
    while (var(item_search_ram::phase) == ITEM_SEARCH_REVEAL) {
        press(item_search_input, 0);
        redraw();
    }
    expect_golden("item_search_watts_won", redraw());
}

TEST_F(GameGoldens, EncounterSearch) {
    set(ram::screen_state, 3);
    draw_encounter(m);
    using namespace encounter_search_ram;
    while (var(shake_delay) != 0) press(encounter_search_input, 0);
    expect_golden("encounter_search_shake", redraw());
    while (var(cursor) != var(shaking_patch)) press(encounter_search_input, 0x08);
    press(encounter_search_input, 0x02);
    expect_golden("encounter_search_hit", redraw());
    set(stage, static_cast<u8>(var(stages) - 1));
    while (var(phase) == ENCOUNTER_SEARCH_HIT) press(encounter_search_input, 0);
    redraw();
    redraw();
    expect_golden("encounter_search_closing_in", redraw());
}

TEST_F(GameGoldens, EncounterMissed) {
    set(ram::screen_state, 3);
    draw_encounter(m);
    set(encounter_search_ram::time_left, 0);
    set(encounter_search_ram::shake_delay, 0);
    press(encounter_search_input, 0);
    ASSERT_EQ(var(ram::screen_state), 6);
    expect_golden("encounter_missed", redraw());
}

TEST_F(GameGoldens, EncounterPanelAndCatch) {
    start_encounter(1);
    step_encounter();
    expect_golden("encounter_entrance", step_encounter());
    run_encounter_to(ENCOUNTER_NAME);
    for (int redraws = 0; redraws < 4; ++redraws) step_encounter();
    expect_golden("encounter_name", step_encounter());
    press(encounter_input, 0x02);
    expect_golden("encounter_panel", step_encounter());

    // The ball throw: at frame 2 it comes near, at frame 4 it flies over the creature's picture.
    press(encounter_input, 0x02);
    ASSERT_EQ(var(encounter_ram::phase), ENCOUNTER_BALL_THROWN);
    step_encounter();
    step_encounter();
    expect_golden("encounter_ball_throw", step_encounter());
    step_encounter();
    expect_golden("encounter_ball_over_creature", step_encounter());
}

TEST_F(GameGoldens, EncounterCaught) {
    start_encounter(2);
    run_encounter_to(ENCOUNTER_NAME);
    press(encounter_input, 0x02);
    set(encounter_ram::catch_successes, 2);
    set(encounter_ram::phase, ENCOUNTER_ROLL_PASSED);  // two rolls already passed; the third follows
    set(encounter_ram::frame, 0);
    set(encounter_ram::length, 4);
    expect_golden("encounter_roll", run_encounter_to(ENCOUNTER_CATCH_ROLL));
    set(encounter_ram::creature_hp, 1);
    // Roll until the catch holds; the creature's hit points set the chance.
    for (int attempt = 0; attempt < 50 && var(encounter_ram::phase) != ENCOUNTER_CAUGHT; ++attempt) {
        press(encounter_input, 0);
        step_encounter();
        if (var(encounter_ram::phase) == ENCOUNTER_ROLL_FAILED) {
            set(encounter_ram::phase, ENCOUNTER_CATCH_ROLL);
            set(encounter_ram::frame, 4);
        }
    }
    ASSERT_EQ(var(encounter_ram::phase), ENCOUNTER_CAUGHT);
    step_encounter();
    expect_golden("encounter_sparkle", step_encounter());
    run_encounter_to(ENCOUNTER_CAUGHT_SHOWN);
    for (int redraws = 0; redraws < 6; ++redraws) step_encounter();
    expect_golden("encounter_caught", step_encounter());
}

TEST_F(GameGoldens, EncounterLostWatts) {
    start_encounter(3);
    run_encounter_to(ENCOUNTER_NAME);
    press(encounter_input, 0x02);
    set(encounter_ram::companion_hp, 1);
    set(encounter_ram::phase, ENCOUNTER_LOST);
    set(encounter_ram::frame, 0);
    set(encounter_ram::length, 6);
    run_encounter_to(ENCOUNTER_WATTS_LOST);
    for (int redraws = 0; redraws < 2; ++redraws) step_encounter();
    expect_golden("encounter_watts_lost", step_encounter());
}

}  // namespace
