// Golden screens of both games, each reached through real play from a seeded start: the demo
// walker cold-boots, the generator is seeded, and a player presses the host's buttons around
// firmware ticks of 10 ms, from the home screen through the menu (which pays the watts) into a
// game and on to its end. The player reads the screen's RAM only to decide what to press and
// when to keep a frame; no game variable is set by hand. The seeds are ones under which the
// plays reach the catch and the lost encounter. Each frame kept is compared with
// tests/golden/games/NAME.pgm; a failing comparison writes the frame drawn beside it as
// NAME.actual.pgm. To rebaseline on purpose, run the tests with STEPWALKER_UPDATE_GOLDEN=1 in
// the environment (tests/golden/README.md).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/firmware_tick.h"
#include "firmware/ui/encounter.h"
#include "firmware/ui/encounter_search.h"
#include "firmware/ui/item_search.h"
#include "support/golden_frames.h"
#include "support/test_machine.h"

namespace {

constexpr u8 CENTRE = HOST_BUTTON_CENTRE, LEFT = HOST_BUTTON_LEFT, RIGHT = HOST_BUTTON_RIGHT;
constexpr u8 MENU_ENCOUNTER_SEARCH = 0, MENU_ITEM_SEARCH = 1;

// Seeds under which the plays below end as their tests say.
constexpr u32 SEED_ITEM_SEARCH = 0x2468ACE1;
constexpr u32 SEED_CATCH = 14;
constexpr u32 SEED_LOST = 3;

class GameGoldens : public ::testing::Test {
protected:
    std::unique_ptr<Machine> machine = make_test_machine();
    Machine& m = *machine;
    bool stuck = false;  // a wait ran out: the play did not go as planned

    void start(u32 seed) {
        ASSERT_NO_FATAL_FAILURE(load_demo_walker(m));
        cold_boot(m);
        write_be32(m, ram::random_state, seed);
        run_ms(500);
        ASSERT_EQ(state(), 0);
    }

    u8 var(u16 address) const { return ram_read(m, address); }
    u8 state() const { return var(ram::screen_state); }
    bool quiet() const { return read_be16(m, ram::sound_ptr) == 0; }

    void run_ms(u32 ms) {
        for (u32 t = 0; t < ms; t += 10) firmware_tick(m, 10);
    }
    // Runs until `done` holds (at most 30 s of walker time).
    template <class Done>
    void run_until(Done done) {
        for (u32 t = 0; t < 30000 && !stuck; t += 10) {
            if (done()) return;
            firmware_tick(m, 10);
        }
        stuck = stuck || !done();
    }

    // A press as a user makes it: the games ignore buttons while a sound plays, so the player
    // waits for quiet, holds the buttons for 0.1 s and lets go for 0.1 s.
    void press(u8 host_buttons) {
        run_until([&] { return quiet(); });
        m.buttons = host_buttons;
        run_ms(100);
        m.buttons = 0;
        run_ms(100);
    }

    // The frame of the next redraw.
    Frame next_redraw() {
        u8 count = var(ram::frame_count);
        run_until([&] { return var(ram::frame_count) != count; });
        Frame frame{};
        std::memcpy(frame.data(), m.frame, FRAME_SIZE);
        return frame;
    }
    // The frame of the first redraw after which `done` holds.
    template <class Done>
    Frame redraw_until(Done done) {
        for (int redraws = 0; redraws < 400 && !stuck; ++redraws) {
            Frame frame = next_redraw();
            if (done()) return frame;
        }
        stuck = true;
        return Frame{};
    }

    void expect_golden(const std::string& name, const Frame& frame) {
        ASSERT_FALSE(stuck) << "the play did not reach " << name;
        expect_golden_frame("games", name, frame);
    }

    // From the home screen: the menu opens on item 2; the side buttons move to `item`.
    void choose_menu_item(u8 item) {
        press(CENTRE);
        for (int moves = 0; moves < 6 && state() == 1 && var(ram::menu_cursor) != item; ++moves)
            press(var(ram::menu_cursor) > item ? LEFT : RIGHT);
        press(CENTRE);
    }

    // ---- the item search ----

    void move_spot_cursor_to(u8 spot) {
        for (int moves = 0; moves < 6 && var(item_search_ram::cursor) != spot; ++moves) press(RIGHT);
    }
    // Picks the spot under the cursor; the reveal runs until the pick is judged.
    void pick_spot() {
        press(CENTRE);
        run_until([&] { return var(item_search_ram::phase) != ITEM_SEARCH_REVEAL; });
    }
    u8 hidden_spot() const { return var(item_search_ram::hidden_spot); }

    // ---- the encounter search and the encounter ----

    // A stage as a quick player plays it: once the shake shows, to the shaking patch and pick.
    void play_search_stage() {
        using namespace encounter_search_ram;
        run_until([&] { return state() != 3 || (var(phase) == ENCOUNTER_SEARCH_SEARCH && var(shake_delay) == 0); });
        for (int moves = 0; moves < 4 && state() == 3 && var(cursor) != var(shaking_patch); ++moves) press(RIGHT);
        press(CENTRE);
    }
    // The search's remaining stages, then the screen closes in and the encounter begins.
    void play_search_to_encounter() {
        using namespace encounter_search_ram;
        while (!stuck && state() == 3 && var(phase) != ENCOUNTER_SEARCH_CLOSING_IN) {
            u8 stage_before = var(stage);
            play_search_stage();
            run_until([&] { return state() != 3 || var(phase) == ENCOUNTER_SEARCH_CLOSING_IN || var(stage) != stage_before; });
        }
        run_until([&] { return state() != 3; });
    }
    // In the encounter: its name shown, the sound over.
    void wait_for_encounter_name() {
        using namespace encounter_ram;
        run_until([&] { return var(phase) == ENCOUNTER_NAME && var(frame) == var(length) && quiet(); });
    }
    u8 encounter_phase() const { return var(encounter_ram::phase); }
};

TEST_F(GameGoldens, ItemSearch) {
    ASSERT_NO_FATAL_FAILURE(start(SEED_ITEM_SEARCH));
    choose_menu_item(MENU_ITEM_SEARCH);
    ASSERT_EQ(state(), 2);
    u8 hidden = hidden_spot();
    move_spot_cursor_to(static_cast<u8>((hidden + 3) % 6));
    expect_golden("item_search_choose", next_redraw());

    // The picked spot wobbles up by two rows on redraws drawn with frame_count & 3 = 1.
    press(CENTRE);
    expect_golden("item_search_reveal", redraw_until([&] {
                      return var(item_search_ram::phase) == ITEM_SEARCH_REVEAL && ((var(ram::frame_count) - 1) & 3) == 1;
                  }));
    run_until([&] { return var(item_search_ram::phase) != ITEM_SEARCH_REVEAL; });
    ASSERT_EQ(var(item_search_ram::phase), ITEM_SEARCH_MISSED);
    expect_golden("item_search_missed", next_redraw());
    press(CENTRE);
    ASSERT_EQ(var(item_search_ram::phase), ITEM_SEARCH_HINT);
    expect_golden("item_search_hint", next_redraw());

    press(CENTRE);
    move_spot_cursor_to(hidden);
    pick_spot();
    ASSERT_EQ(var(item_search_ram::phase), ITEM_SEARCH_FOUND);
    expect_golden("item_search_found", next_redraw());
    press(CENTRE);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(m.eeprom[0xCEBC] << 8 | m.eeprom[0xCEBD], read_be16(m, item_search_ram::found_id)) << "the find is stored";
}

TEST_F(GameGoldens, ItemSearchTwoMissesShowTheHiddenSpot) {
    ASSERT_NO_FATAL_FAILURE(start(SEED_ITEM_SEARCH));
    choose_menu_item(MENU_ITEM_SEARCH);
    ASSERT_EQ(state(), 2);
    u8 hidden = hidden_spot();
    move_spot_cursor_to(static_cast<u8>((hidden + 1) % 6));
    pick_spot();
    press(CENTRE);  // the hint
    press(CENTRE);  // back to choosing
    move_spot_cursor_to(static_cast<u8>((hidden + 2) % 6));
    pick_spot();
    ASSERT_EQ(var(item_search_ram::tries_left), 0);
    expect_golden("item_search_missed_twice", next_redraw());
}

TEST_F(GameGoldens, ItemSearchVariantRouteWatts) {
    ASSERT_NO_FATAL_FAILURE(start(SEED_ITEM_SEARCH));
    set_ram_bits(m, ram::settings_byte, 0x01);  // this walker walks the variant route
    choose_menu_item(MENU_ITEM_SEARCH);
    ASSERT_EQ(state(), 2);
    move_spot_cursor_to(hidden_spot());
    pick_spot();
    ASSERT_EQ(var(item_search_ram::watts_won), 10);
    expect_golden("item_search_watts_won", next_redraw());
}

TEST_F(GameGoldens, EncounterSearchAndACatch) {
    using namespace encounter_ram;
    ASSERT_NO_FATAL_FAILURE(start(SEED_CATCH));
    choose_menu_item(MENU_ENCOUNTER_SEARCH);
    ASSERT_EQ(state(), 3);
    expect_golden("encounter_search_shake", redraw_until([&] {
                      return var(encounter_search_ram::phase) == ENCOUNTER_SEARCH_SEARCH &&
                             var(encounter_search_ram::shake_delay) == 0;
                  }));
    play_search_stage();
    ASSERT_EQ(var(encounter_search_ram::phase), ENCOUNTER_SEARCH_HIT);
    expect_golden("encounter_search_hit", next_redraw());
    // The screen closes in one page a redraw: kept after the third.
    while (!stuck && state() == 3 && var(encounter_search_ram::phase) != ENCOUNTER_SEARCH_CLOSING_IN) {
        run_until([&] { return var(encounter_search_ram::phase) != ENCOUNTER_SEARCH_HIT; });
        if (var(encounter_search_ram::phase) == ENCOUNTER_SEARCH_SEARCH) play_search_stage();
    }
    expect_golden("encounter_search_closing_in", redraw_until([&] {
                      return var(encounter_search_ram::phase) == ENCOUNTER_SEARCH_CLOSING_IN &&
                             var(encounter_search_ram::time_left) == 3;
                  }));
    run_until([&] { return state() == 4; });

    // The encounter: the screen opens (its second redraw), the name, the action panel.
    expect_golden("encounter_entrance", redraw_until([&] { return encounter_phase() == ENCOUNTER_ENTRANCE && var(frame) == 2; }));
    wait_for_encounter_name();
    expect_golden("encounter_name", next_redraw());
    press(CENTRE);
    ASSERT_EQ(encounter_phase(), ENCOUNTER_CHOOSE);
    expect_golden("encounter_panel", next_redraw());

    // The throw: at frame 2 the ball comes near, at frame 4 it flies over the creature.
    press(CENTRE);
    ASSERT_EQ(encounter_phase(), ENCOUNTER_BALL_THROWN);
    expect_golden("encounter_ball_throw", redraw_until([&] { return encounter_phase() == ENCOUNTER_BALL_THROWN && var(frame) == 3; }));
    expect_golden("encounter_ball_over_creature",
                  redraw_until([&] { return encounter_phase() == ENCOUNTER_BALL_THROWN && var(frame) == 5; }));
    expect_golden("encounter_roll", redraw_until([&] { return encounter_phase() == ENCOUNTER_CATCH_ROLL; }));

    // Under this seed all three rolls hold.
    expect_golden("encounter_sparkle", redraw_until([&] { return encounter_phase() == ENCOUNTER_CAUGHT || state() != 4; }));
    ASSERT_EQ(var(catch_successes), 3);
    run_until([&] { return encounter_phase() == ENCOUNTER_CAUGHT_SHOWN && var(frame) == var(length) && quiet(); });
    expect_golden("encounter_caught", next_redraw());
    u8 creature_met = var(creature);
    press(CENTRE);
    EXPECT_EQ(state(), 0);
    ASSERT_LE(creature_met, 3);
    for (int b = 0; b < 16; ++b)
        EXPECT_EQ(m.eeprom[0xCE8C + b], m.eeprom[0x8F52 + 16 * (creature_met - 1) + b]) << "the catch is stored";
}

TEST_F(GameGoldens, EncounterMissed) {
    ASSERT_NO_FATAL_FAILURE(start(SEED_ITEM_SEARCH));
    choose_menu_item(MENU_ENCOUNTER_SEARCH);
    ASSERT_EQ(state(), 3);
    run_until([&] { return state() != 3; });  // the player never picks: the stage's time runs out
    ASSERT_EQ(state(), 6);
    expect_golden("encounter_missed", next_redraw());
}

TEST_F(GameGoldens, EncounterLostWatts) {
    using namespace encounter_ram;
    ASSERT_NO_FATAL_FAILURE(start(SEED_LOST));
    u16 watts_before = read_be16(m, ram::watts);
    choose_menu_item(MENU_ENCOUNTER_SEARCH);
    ASSERT_EQ(state(), 3);
    play_search_to_encounter();
    ASSERT_EQ(state(), 4);
    wait_for_encounter_name();
    press(CENTRE);
    // The player attacks every turn; under this seed the creature wins.
    while (!stuck && state() == 4 && encounter_phase() != ENCOUNTER_WATTS_LOST && encounter_phase() != ENCOUNTER_CREATURE_LEAVES) {
        run_until([&] {
            u8 p = encounter_phase();
            return state() != 4 || (p == ENCOUNTER_CHOOSE && quiet()) || p == ENCOUNTER_WATTS_LOST || p == ENCOUNTER_CREATURE_LEAVES;
        });
        if (state() == 4 && encounter_phase() == ENCOUNTER_CHOOSE) press(LEFT);
    }
    ASSERT_EQ(encounter_phase(), ENCOUNTER_WATTS_LOST);
    EXPECT_EQ(var(companion_hp), 0);
    EXPECT_EQ(var(encounter_ram::creature_x), CREATURE_REST_X);
    expect_golden("encounter_watts_lost", redraw_until([&] { return var(frame) == 3; }));
    press(CENTRE);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(read_be16(m, ram::watts), watts_before - 10 - 10) << "the search's cost, then ten watts lost";
}

}  // namespace
