// The games reached the way the user reaches them: through ui_input and ui_render from the
// menu, which pays the watts and runs the set-ups; the redraws drive the frames.
#include "firmware/ui/encounter.h"
#include "firmware/ui/encounter_search.h"
#include "firmware/ui/item_search.h"
#include "firmware/ui/ui_input.h"
#include "firmware/ui/ui_render.h"
#include "game_fixture.h"

namespace {

// Plays both games from the menu to their end, sending buttons through ui_input and drawing
// through ui_render. The tests read the games' RAM to choose each button, and advance frame_count
// themselves after a redraw. Each play loops until the screen state leaves the game, under a cap
// on calls so that a stalled game fails instead of hanging. The EEPROM slots and the journal are
// then checked.
class GameFlow : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        set(ram::screen_state, 1);  // menu
        write_be16(m, ram::watts, 50);
    }

    void input(u8 buttons) {
        take_sound();  // the last sound has ended
        set(ram::buttons_pressed, buttons);
        ui_input(m);
        set(ram::buttons_pressed, 0);
    }
    void redraw() {
        ui_render(m);
        set(ram::frame_count, static_cast<u8>(var(ram::frame_count) + 1));
    }

    // The button a player would press now in the encounter search or the encounter.
    u8 player_choice() const {
        // Pressing RIGHT alone is enough, since the choice is made afresh on each pass until the
        // cursor meets the shaking patch. No button is pressed until the shake delay has run down
        // to 0.
        if (state() == 3) {
            using namespace encounter_search_ram;
            if (var(phase) != ENCOUNTER_SEARCH_SEARCH || var(shake_delay) != 0) return 0;
            return var(cursor) == var(shaking_patch) ? CENTRE : RIGHT;
        }
        using namespace encounter_ram;
        bool waiting = var(frame) >= var(length);
        switch (var(phase)) {
        case ENCOUNTER_NAME:
        case ENCOUNTER_CAUGHT_SHOWN: return waiting ? CENTRE : 0;
        case ENCOUNTER_CHOOSE: return CENTRE;
        default: return 0;
        }
    }
};

TEST_F(GameFlow, TheMenuPaysForTheEncounterSearchWhichEndsInACatch) {
    for (int hp = 1; hp <= 4; ++hp) set_rom(static_cast<u16>(0xBB44 + hp), 100);
    u16 cost = device_read(m, 0xBF0E);
    set(ram::menu_cursor, 0);
    input(CENTRE);
    ASSERT_EQ(state(), 3);
    EXPECT_EQ(read_be16(m, ram::watts), 50 - cost);
    // Read before the play starts, while screen_sub still holds the creature's number, counted
    // from 1.
    u8 creature = var(ram::screen_sub);

    bool reached_encounter = false;
    for (int calls = 0; calls < 2000 && state() != 0; ++calls) {
        input(player_choice());
        reached_encounter = reached_encounter || state() == 4;
        // Redraws follow calls 3, 7, 11 and so on, so the game must not take one input pass for
        // one frame.
        if (calls % 4 == 3) redraw();  // several passes between two redraws
    }
    EXPECT_TRUE(reached_encounter);
    EXPECT_EQ(state(), 0);
    ASSERT_GE(creature, 1);
    // Numbers 1 to 3 are the route's creatures: number 2 is compared with the 16 bytes at
    // ROUTE_CREATURES + 16.
    if (creature <= 3) {
        for (int b = 0; b < 16; ++b)
            EXPECT_EQ(m.eeprom[CAUGHT_SLOTS + b], m.eeprom[ROUTE_CREATURES + 16 * (creature - 1) + b]);
        EXPECT_EQ(journal_kind(0), 13);
    }
}

TEST_F(GameFlow, TheMenuPaysForTheItemSearchAndTheFindIsStored) {
    u16 cost = device_read(m, 0xBF0F);
    set(ram::menu_cursor, 1);
    input(CENTRE);
    ASSERT_EQ(state(), 2);
    EXPECT_EQ(read_be16(m, ram::watts), 50 - cost);
    u8 hidden = var(item_search_ram::hidden_spot);
    for (int calls = 0; calls < 200 && state() == 2; ++calls) {
        u8 buttons = 0;
        if (var(item_search_ram::phase) == ITEM_SEARCH_CHOOSE)
            buttons = var(item_search_ram::cursor) == hidden ? CENTRE : RIGHT;
        if (var(item_search_ram::phase) == ITEM_SEARCH_FOUND) buttons = CENTRE;
        input(buttons);
        redraw();
    }
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(eeprom16(FOUND_SLOTS), read_be16(m, item_search_ram::found_id));
    EXPECT_EQ(journal_kind(0), 11);
}

}  // namespace
