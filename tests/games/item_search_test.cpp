// The item search played to its ends from a seeded generator: hits at the first and the
// second try, two misses, the hints, the variant route's watts and full found-item slots.
#include "firmware/timing/random_finds.h"
#include "firmware/ui/item_search.h"
#include "game_fixture.h"

namespace {

using namespace item_search_ram;

// Drives the item search directly through item_search_input and item_search_render, without the
// menu or its payment. SetUp starts a search, and the helpers move the cursor, pick a spot and
// carry the reveal to its verdict. Sounds matter to the order of calls: a playing sound holds the
// game up, so the tests take each one before going on. Results are read from the game's RAM, the
// EEPROM slots and journal, and pixels in LCD memory.
class ItemSearch : public GameFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because it seeds the generator and installs the route.
        // fresh_walker() calls this override too, so it also leaves a search started.
        GameFixture::SetUp();
        // Blank spot pictures and message 26, so that icons and hints stand out on screen.
        std::memset(m.eeprom + 0x1B50, 0, 128);
        std::memset(m.eeprom + 0x2530 + 384 * 26, 0, 384);
        set(ram::screen_state, 2);
        start_item_search(m);
    }

    u8 phase_now() const { return var(phase); }

    void redraw() {
        item_search_render(m);
        set(ram::frame_count, static_cast<u8>(var(ram::frame_count) + 1));
    }

    // Goes right only, wrapping from 5 to 0, so at most five presses are needed; from 4 to 1 it
    // takes three. `spot` must be 0 to 5 or the loop does not end. Taking sound 2 after each step
    // lets the next press count.
    void move_cursor_to(u8 spot) {
        while (var(cursor) != spot) {
            press(item_search_input, RIGHT);
            EXPECT_EQ(take_sound(), 2);
        }
    }

    // Picks the spot under the cursor and lets the reveal run until it is judged.
    void pick_and_reveal() {
        press(item_search_input, CENTRE);
        ASSERT_EQ(take_sound(), 0);
        ASSERT_EQ(phase_now(), ITEM_SEARCH_REVEAL);
        // The reveal needs four redraws as well as silence. Passes made after 0, 1, 2 and 3
        // redraws must leave it running; the pass after the loop, with four drawn, judges the
        // pick. A failed ASSERT leaves this helper only, not the test that called it.
        for (int redraws = 0; redraws < 4; ++redraws) {
            press(item_search_input, 0);
            ASSERT_EQ(phase_now(), ITEM_SEARCH_REVEAL) << "judged after " << redraws << " redraws";
            redraw();
        }
        press(item_search_input, 0);
    }

    // Three places on, modulo 6, is neither the hidden spot nor a neighbour of it: hidden 4 gives
    // 1.
    u8 a_wrong_spot() const { return static_cast<u8>((var(hidden_spot) + 3) % 6); }

    // Level of a pixel of the bank drawn into last.
    int pixel(int x, int y) const {
        int bank = var(ram::draw_bank);
        // A bank is 8 pages of 256 bytes, a page is 8 rows, and a column takes two bytes, the
        // first holding the high bit of the level. Pixel (48, 56) in bank 0 is bit 0 of bytes 1888
        // and 1889.
        int at = (bank * 8 + y / 8) * 256 + 2 * x;
        int bit = y & 7;
        return ((m.lcd.vram[at] >> bit) & 1) * 2 + ((m.lcd.vram[at + 1] >> bit) & 1);
    }

    // Wipes what earlier redraws left, so that a lit pixel can only come from the drawing that
    // follows.
    void clear_drawing_bank() {
        int bank = var(ram::draw_bank);
        std::memset(m.lcd.vram + bank * 8 * 256, 0, 8 * 256);
    }
};

TEST_F(ItemSearch, SetUpGivesTwoTriesAndNoMarkedSpot) {
    EXPECT_EQ(phase_now(), ITEM_SEARCH_CHOOSE);
    EXPECT_EQ(var(tries_left), 2);
    EXPECT_EQ(var(marked_spot), 0xFF);
    EXPECT_LT(var(hidden_spot), 6);
}

TEST_F(ItemSearch, CursorWrapsBothWays) {
    press(item_search_input, LEFT);
    EXPECT_EQ(var(cursor), 5);
    EXPECT_EQ(take_sound(), 2);
    press(item_search_input, RIGHT);
    EXPECT_EQ(var(cursor), 0);
    EXPECT_EQ(take_sound(), 2);
}

TEST_F(ItemSearch, HitOnTheFirstTryFillsTheFirstFreeSlotAndJournalsTheItem) {
    // Only the high byte of the id is set here; the test with full slots sets only the low byte.
    // Either must count as in use.
    m.eeprom[FOUND_SLOTS] = 0x01;  // slot 0 in use
    move_cursor_to(var(hidden_spot));
    pick_and_reveal();
    EXPECT_EQ(phase_now(), ITEM_SEARCH_FOUND);
    EXPECT_EQ(take_sound(), 5);
    u8 index = var(found_index);
    ASSERT_LT(index, 10);
    u16 id = read_be16(m, found_id);
    EXPECT_EQ(id, item_id(index));
    EXPECT_EQ(var(free_slot), 1);

    // Any of the buttons closes the result: this test uses LEFT, others CENTRE or RIGHT. The item
    // is written on this press.
    press(item_search_input, LEFT);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(take_sound(), 0);
    EXPECT_EQ(eeprom16(FOUND_SLOTS + 4), id);
    EXPECT_EQ(eeprom16(FOUND_SLOTS + 8), 0);
    EXPECT_EQ(journal_kind(0), 11);
    EXPECT_EQ(journal_value(0), id);
    EXPECT_EQ(journal_entries(), 1);
}

TEST_F(ItemSearch, HitOnTheSecondTryAfterAMarkedMissAndAHint) {
    u8 hidden = var(hidden_spot);
    u8 wrong = a_wrong_spot();
    move_cursor_to(wrong);
    pick_and_reveal();
    EXPECT_EQ(phase_now(), ITEM_SEARCH_MISSED);
    EXPECT_EQ(take_sound(), 4);
    EXPECT_EQ(var(tries_left), 1);
    EXPECT_EQ(var(marked_spot), wrong);

    press(item_search_input, CENTRE);
    EXPECT_EQ(phase_now(), ITEM_SEARCH_HINT);
    EXPECT_EQ(take_sound(), 0);
    press(item_search_input, CENTRE);
    EXPECT_EQ(phase_now(), ITEM_SEARCH_CHOOSE);
    EXPECT_EQ(take_sound(), 0);

    // The missed spot can't be picked again.
    press(item_search_input, CENTRE);
    EXPECT_EQ(take_sound(), 1);
    EXPECT_EQ(phase_now(), ITEM_SEARCH_CHOOSE);

    move_cursor_to(hidden);
    pick_and_reveal();
    EXPECT_EQ(phase_now(), ITEM_SEARCH_FOUND);
    EXPECT_EQ(take_sound(), 5);
    press(item_search_input, CENTRE);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(eeprom16(FOUND_SLOTS), item_id(var(found_index)));
}

TEST_F(ItemSearch, TwoMissesShowTheHiddenSpotAndEndWithNothing) {
    u8 hidden = var(hidden_spot);
    // Spots are 16 pixels wide and the icon starts 4 pixels in, so hidden spot 2 puts it at x =
    // 36. The two pixels tested at the end are opposite corners of an 8 by 8 icon.
    int icon_x = 16 * hidden + 4;
    move_cursor_to(a_wrong_spot());
    pick_and_reveal();
    clear_drawing_bank();
    redraw();
    EXPECT_EQ(pixel(icon_x, 22), 0) << "the hidden spot shows only when no try is left";
    press(item_search_input, CENTRE);
    press(item_search_input, CENTRE);
    take_sound();

    // Differs from both the hidden spot and the first miss, which can't be picked again: with
    // hidden 5 the misses are 2, then 1.
    move_cursor_to(static_cast<u8>((hidden + 2) % 6));
    pick_and_reveal();
    EXPECT_EQ(phase_now(), ITEM_SEARCH_MISSED);
    EXPECT_EQ(var(tries_left), 0);
    EXPECT_EQ(take_sound(), 4);
    clear_drawing_bank();
    redraw();
    EXPECT_EQ(pixel(icon_x, 22), 3);
    EXPECT_EQ(pixel(icon_x + 7, 29), 3);

    press(item_search_input, RIGHT);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(take_sound(), 0);
    EXPECT_EQ(eeprom16(FOUND_SLOTS), 0);
    EXPECT_EQ(journal_entries(), 0);
}

// Message 26 (blank in this EEPROM) when the hidden spot is next to the missed one, else 27.
TEST_F(ItemSearch, HintTellsWhetherTheHiddenSpotIsNextToTheMiss) {
    struct Case {
        u8 hidden, miss;
        int message;
    };
    // Neighbours are spots whose numbers differ by 1. The row does not wrap for hints although the
    // cursor does, hence 27 for hidden 5 and miss 0.
    const Case cases[] = {{0, 1, 26}, {3, 2, 26}, {3, 4, 26}, {5, 4, 26}, {0, 2, 27}, {5, 0, 27}, {2, 5, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hidden " << int(c.hidden) << " miss " << int(c.miss));
        set(ram::screen_state, 2);
        // Starting again clears the previous case's miss. The hidden spot is set afterwards
        // because the start chooses one itself.
        start_item_search(m);
        set(hidden_spot, c.hidden);
        move_cursor_to(c.miss);
        pick_and_reveal();
        take_sound();
        press(item_search_input, CENTRE);
        ASSERT_EQ(phase_now(), ITEM_SEARCH_HINT);
        take_sound();
        clear_drawing_bank();
        redraw();
        // This pixel lies in the message area: blank message 26 leaves it at 0, while message 27
        // lights it.
        EXPECT_EQ(pixel(48, 56), c.message == 26 ? 0 : 3);
    }
}

TEST_F(ItemSearch, VariantRoutePaysWattsByTriesLeftAndStoresNoItem) {
    struct Case {
        bool first_try;
        u8 watts;
    };
    for (Case c : {Case{true, 10}, Case{false, 6}}) {
        SCOPED_TRACE(c.first_try ? "first try" : "second try");
        fresh_walker();
        set(ram::settings_byte, static_cast<u8>(var(ram::settings_byte) | 1));
        // fresh_walker() started a search before the variant bit was set, so another is started
        // with the bit in place.
        start_item_search(m);
        if (!c.first_try) {
            move_cursor_to(a_wrong_spot());
            pick_and_reveal();
            press(item_search_input, CENTRE);
            press(item_search_input, CENTRE);
            take_sound();
        }
        move_cursor_to(var(hidden_spot));
        pick_and_reveal();
        EXPECT_EQ(phase_now(), ITEM_SEARCH_FOUND);
        EXPECT_EQ(var(watts_won), c.watts);
        // The watts are added when the pick is judged, before the closing press: 100 becomes 110
        // or 106.
        EXPECT_EQ(read_be16(m, ram::watts), 100 + c.watts);
        take_sound();
        press(item_search_input, CENTRE);
        EXPECT_EQ(state(), 0);
        EXPECT_EQ(take_sound(), 0);
        EXPECT_EQ(eeprom16(FOUND_SLOTS), 0);
        EXPECT_EQ(journal_entries(), 0);
    }
}

TEST_F(ItemSearch, HitWithAllSlotsInUseOpensSlotReplaceOnTheMiddleSlot) {
    // Three different ids, 0x70 to 0x72, so that an overwritten or shifted slot would show.
    for (int s = 0; s < 3; ++s) m.eeprom[FOUND_SLOTS + 4 * s + 1] = static_cast<u8>(0x70 + s);
    move_cursor_to(var(hidden_spot));
    pick_and_reveal();
    // Slots are numbered 0 to 2, so 3 means none is free. The closing press then opens screen 7
    // and leaves the slots and journal untouched.
    EXPECT_EQ(var(free_slot), 3);
    take_sound();
    press(item_search_input, CENTRE);
    EXPECT_EQ(state(), 7);
    EXPECT_EQ(var(ram::screen_step), 1);
    EXPECT_EQ(var(ram::screen_vars), 1);
    EXPECT_LT(var(ram::screen_sub), 10);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(eeprom16(static_cast<u16>(FOUND_SLOTS + 4 * s)), 0x70 + s);
    EXPECT_EQ(journal_entries(), 0);
}

TEST_F(ItemSearch, WithoutACompanionTheItemIsStoredButNotJournalled) {
    set(ram::activity_flags, ACTIVITY_REGISTERED | 0x10);
    move_cursor_to(var(hidden_spot));
    pick_and_reveal();
    take_sound();
    press(item_search_input, CENTRE);
    EXPECT_EQ(eeprom16(FOUND_SLOTS), read_be16(m, found_id));
    EXPECT_EQ(journal_entries(), 0);
}

TEST_F(ItemSearch, RevealWaitsForThePickSoundToEnd) {
    move_cursor_to(var(hidden_spot));
    press(item_search_input, CENTRE);  // sound 0 keeps playing
    for (int redraws = 0; redraws < 4; ++redraws) redraw();
    // All four redraws are done, so the sound alone holds the reveal. Once it is taken, the next
    // pass judges without another redraw.
    press(item_search_input, 0);
    EXPECT_EQ(phase_now(), ITEM_SEARCH_REVEAL);
    EXPECT_EQ(take_sound(), 0);
    press(item_search_input, 0);
    EXPECT_EQ(phase_now(), ITEM_SEARCH_FOUND);
}

// The picked spot wobbles by the ROM's signed row offsets while it is revealed.
TEST_F(ItemSearch, TheRevealedSpotWobblesUpAndDown) {
    // These 32 bytes are the picture's upper page, 16 columns of two bytes. 0x10 sets bit 4 in
    // both, giving a single line at level 3.
    for (int i = 0; i < 32; ++i) m.eeprom[0x1B50 + i] = 0x10;  // normal spot: row 4 only
    const int offsets[4] = {0, -2, 3, 2};
    // The cast stores -2 as 0xFE, which the render must read as signed.
    for (int k = 0; k < 4; ++k) set_rom(static_cast<u16>(0xBD82 + k), static_cast<u8>(offsets[k]));
    move_cursor_to(2);
    press(item_search_input, CENTRE);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "offset " << offsets[k]);
        set(ram::frame_count, static_cast<u8>(k));
        clear_drawing_bank();
        // Rendered directly, since redraw() would advance the frame_count that selects the offset.
        item_search_render(m);
        for (int row = 0; row < 16; ++row) {
            // Spot 2 starts at x = 32 and y = 24. Offset -2 moves its line from row 4 to row 2,
            // which is y = 26; spot 1 keeps its line at y = 28.
            EXPECT_EQ(pixel(32 + 5, 24 + row), row == 4 + offsets[k] ? 3 : 0) << "row " << row;
            EXPECT_EQ(pixel(16 + 5, 24 + row), row == 4 ? 3 : 0) << "the other spots stay still";
        }
    }
}

}  // namespace
