// Button handling of the screens: state, RAM, EEPROM and the sounds asked for, per state.
#include <gtest/gtest.h>

#include <cstring>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/random_finds.h"
#include "firmware/ui/ui_input.h"
#include "walker_fixture.h"

namespace {

// Checks what one call of the button handling does to a screen: the state it moves to, the RAM and
// EEPROM it changes, and the sound it asks for, which the fixture's press returns. Tests enter a
// screen with open or by pressing through the menu, set the variables that screen reads, then
// press and compare. screen_sub and screen_step mean something different from screen to screen (a
// page, a slot, a message, a countdown), so read a case together with its state number. Among the
// sounds, 0 goes with a choice, 2 with a cursor step and 4 with a refusal in the menu.
constexpr u8 C = 0x02, L = 0x04, R = 0x08;

// Sets these three bytes alone; menu_cursor and the screen variables keep their values, so a case
// whose screen reads them must set them too.
void open(WalkerFixture& f, u8 state, u8 sub = 0, u8 step = 0) {
    f.set_ram(ram::screen_state, state);
    f.set_ram(ram::screen_sub, sub);
    f.set_ram(ram::screen_step, step);
}

// ---- every call ----

TEST(UiInput, StepsTheGeneratorAndCountsEveryCall) {
    WalkerFixture f;
    write_be32(f.m(), ram::random_state, 0);
    f.set_ram(ram::ui_call_count, 0xFF);
    f.press(0);
    EXPECT_EQ(read_be32(f.m(), ram::random_state), 1013904223u);
    EXPECT_EQ(f.ram(ram::ui_call_count), 0);
}

TEST(UiInput, StatesWithoutAScreenIgnoreButtons) {
    for (u8 state : {5, 18, 19, 20, 21}) {
        WalkerFixture f;
        open(f, state, 3, 4);
        u8 before[RAM_SIZE];
        std::memcpy(before, f.m().ram, RAM_SIZE);
        for (u8 buttons : {C, L, R, u8(C | L | R)}) EXPECT_EQ(f.press(buttons), NO_SOUND);
        for (u16 i = 0; i < RAM_SIZE; ++i) {
            u16 address = static_cast<u16>(RAM_START + i);
            // A button acted on would show as a change outside this list: the generator, the call
            // count, the pressed buttons and the first byte at sound_buffer may differ even where
            // no screen reacts.
            bool may_change = (address >= ram::random_state && address < ram::random_state + 4) || address == ram::ui_call_count ||
                              address == ram::buttons_pressed || address == ram::sound_buffer;
            if (!may_change) EXPECT_EQ(f.m().ram[i], before[i]) << "state " << int(state) << " RAM " << std::hex << address;
        }
        EXPECT_EQ(f.ram(ram::ui_call_count), 4);
    }
}

// ---- home ----

struct MenuOpening {
    u8 button;
    u8 cursor;
};

TEST(Home, EachButtonOpensTheMenuOnItsOwnItem) {
    // Left and right together open item 5, left's own: left is handled first and right is then
    // dropped.
    for (MenuOpening c : {MenuOpening{C, 2}, MenuOpening{L, 5}, MenuOpening{R, 0}, MenuOpening{u8(L | R), 5}}) {
        WalkerFixture f;
        f.set_ram(ram::screen_sub, 0);
        EXPECT_EQ(f.press(c.button), 0);
        EXPECT_EQ(f.state(), 1);
        EXPECT_EQ(f.ram(ram::menu_cursor), c.cursor);
        EXPECT_EQ(f.sub(), 0);
    }
}

TEST(Home, PendingEventCountsDownAndStartsOnAnyButton) {
    WalkerFixture f;
    // screen_sub holds the pending event and screen_step the calls left to answer it. The call
    // without a button takes 3 to 2; R then comes in time, so event 6 starts and journal entry 0
    // gets kind 6 + 16 = 22.
    open(f, 0, 6, 3);
    EXPECT_EQ(f.press(0), NO_SOUND);
    EXPECT_EQ(f.step(), 2);
    EXPECT_EQ(f.state(), 0);
    f.press(R);
    EXPECT_EQ(f.state(), 12) << "the event starts instead of the menu";
    EXPECT_EQ(f.journal_kind(0), 6 + 16);
}

TEST(Home, LastCallOfAPendingEventStillLetsTheMenuOpen) {
    WalkerFixture f;
    open(f, 0, 3, 1);
    f.press(0);
    EXPECT_EQ(f.step(), 0);
    f.press(C);
    EXPECT_EQ(f.state(), 1);
}

TEST(Home, UnregisteredWalkerWaitsForAConnection) {
    WalkerFixture f;
    f.set_ram(ram::activity_flags, 0x10);
    EXPECT_EQ(f.press(C), NO_SOUND);
    EXPECT_EQ(f.press(L), NO_SOUND);
    EXPECT_EQ(f.state(), 0);
}

// ---- menu ----

struct MenuMove {
    u8 cursor;
    u8 button;
    u8 state;
    u8 cursor_after;
    int sound;
};

TEST(Menu, SideButtonsMoveTheCursorAndLeaveAtTheEnds) {
    // Items 0 and 5 are the ends, with no wrap between them: left at 0 and right at 5 go home with
    // sound 1 and leave the cursor as it was, while a step in between gives sound 2.
    const MenuMove cases[] = {
        {0, L, 0, 0, 1}, {5, R, 0, 5, 1}, {3, L, 1, 2, 2}, {3, R, 1, 4, 2}, {0, R, 1, 1, 2}, {5, L, 1, 4, 2},
    };
    for (const MenuMove& c : cases) {
        WalkerFixture f;
        open(f, 1);
        f.set_ram(ram::menu_cursor, c.cursor);
        f.set_ram(ram::screen_vars, 80);
        f.set_ram(ram::screen_vars + 1, 0x07);
        EXPECT_EQ(f.press(c.button), c.sound) << int(c.cursor);
        EXPECT_EQ(f.state(), c.state);
        EXPECT_EQ(f.ram(ram::menu_cursor), c.cursor_after);
        if (c.state == 0) {
            EXPECT_EQ(f.var(0), 32) << "companion back at x = 32";
            EXPECT_EQ(f.var(1), 0);
        }
    }
}

// sub is compared only when the menu stays open (state 1), where it numbers the message shown: 1
// for too few watts, 2 for no companion, 3 for nothing held.
struct MenuChoice {
    const char* name;
    u8 cursor;
    u16 watts;
    bool companion;
    u8 state;
    u8 sub;
    int sound;
    u16 watts_after;
};

void PrintTo(const MenuChoice& c, std::ostream* out) { *out << c.name; }

class MenuCentre : public ::testing::TestWithParam<MenuChoice> {};

TEST_P(MenuCentre, PaysOrRefuses) {
    const MenuChoice& c = GetParam();
    WalkerFixture f;
    open(f, 1);
    f.set_ram(ram::menu_cursor, c.cursor);
    write_be16(f.m(), ram::watts, c.watts);
    if (!c.companion) f.set_ram(ram::activity_flags, 0x10 | ACTIVITY_REGISTERED);
    f.set_eeprom(0xF000, 0);
    // The centre is handled first on this screen and ends the call even when the menu stays open,
    // as in connect_waits, where L would otherwise take the cursor from 2 to 1.
    EXPECT_EQ(f.press(C | L), c.sound) << "C ends the call: L is not handled";
    EXPECT_EQ(f.state(), c.state);
    EXPECT_EQ(f.ram(ram::menu_cursor), c.cursor);
    if (c.state == 1) EXPECT_EQ(f.sub(), c.sub);
    EXPECT_EQ(read_be16(f.m(), ram::watts), c.watts_after);
    if (c.watts_after != c.watts) EXPECT_EQ(f.eeprom_be16(0x0156 + 14), c.watts_after) << "status saved";
}

// Item 0 costs 10 watts and item 1 costs 3, and holding exactly the price is enough: 10 leaves 0
// and 50 leaves 47, but 9 and 2 are refused and kept. The names become part of the test names, so
// they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MenuCentre,
                         ::testing::Values(MenuChoice{"search_short_of_watts", 0, 9, true, 1, 1, 4, 9},
                                           MenuChoice{"search_exact_watts", 0, 10, true, 3, 0, 0, 0},
                                           MenuChoice{"search_without_companion", 0, 50, false, 1, 2, 4, 50},
                                           MenuChoice{"dig_short_of_watts", 1, 2, true, 1, 1, 4, 2},
                                           MenuChoice{"dig", 1, 50, true, 2, 0, 0, 47},
                                           MenuChoice{"connect_waits", 2, 50, true, 1, 0, NO_SOUND, 50},
                                           MenuChoice{"profile", 3, 0, true, 8, 0, 0, 0},
                                           MenuChoice{"nothing_held", 4, 0, false, 1, 3, 4, 0},
                                           MenuChoice{"settings", 5, 0, true, 9, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<MenuChoice>& info) { return std::string(info.param.name); });

TEST(Menu, SetUpsOfTheGamesRun) {
    WalkerFixture f;
    open(f, 1);
    f.set_ram(ram::menu_cursor, 1);
    f.press(C);
    EXPECT_EQ(f.var(2), 2) << "two tries";
    EXPECT_EQ(f.var(4), 0xFF);

    WalkerFixture g;
    open(g, 1);
    g.set_ram(ram::menu_cursor, 0);
    g.press(C);
    EXPECT_GE(g.sub(), 1);
    EXPECT_LE(g.sub(), 3);
    EXPECT_EQ(g.var(4), 5);
}

TEST(Menu, RefusalMessageIsClearedByAnyButton) {
    WalkerFixture f;
    open(f, 1, 2);
    f.set_ram(ram::menu_cursor, 3);
    EXPECT_EQ(f.press(0), NO_SOUND);
    EXPECT_EQ(f.sub(), 2);
    // Without a message, C on item 3 would open the profile; here it only takes the message down,
    // and choosing needs a second press.
    EXPECT_EQ(f.press(C), 0);
    EXPECT_EQ(f.sub(), 0);
    EXPECT_EQ(f.state(), 1) << "the press only clears the message";
    EXPECT_EQ(f.ram(ram::menu_cursor), 3);
}

TEST(Menu, InventoryOpensOnTheFirstHolding) {
    WalkerFixture f;
    f.fill_found_slot(1, 4);   // holdings bit 7
    f.fill_received_slot(3, 2);
    f.fill_received_slot(6, 2);
    f.set_eeprom(0xB800, 0x10);  // holdings bit 5
    open(f, 1);
    f.set_ram(ram::menu_cursor, 4);
    EXPECT_EQ(f.press(C), 0);
    EXPECT_EQ(f.state(), 10);
    // Bit 0 is the companion the fixture starts with and found slot k is bit 6 + k, so slot 1
    // gives 0x80; with bit 5 that makes 0x00A1. Received slots have a mask of their own, bit n for
    // slot n: 3 and 6 give 0x08 + 0x40 = 0x48.
    EXPECT_EQ(read_be16(f.m(), ram::screen_vars), 0x0001 | 0x0020 | 0x0080);
    EXPECT_EQ(read_be16(f.m(), ram::screen_vars + 2), 0x0048);
    EXPECT_EQ(read_be16(f.m(), 0xFF70), 0x00A1);
    EXPECT_EQ(read_be16(f.m(), 0xFF72), 0x0048);
    EXPECT_EQ(f.sub(), 0);
}

TEST(Menu, InventoryWithOnlyReceivedItemsOpensThemDirectly) {
    WalkerFixture f;
    f.set_ram(ram::activity_flags, 0x10 | ACTIVITY_REGISTERED);
    f.fill_received_slot(4, 2);
    f.fill_received_slot(8, 2);
    open(f, 1);
    f.set_ram(ram::menu_cursor, 4);
    EXPECT_EQ(f.press(C), 0);
    // With no companion and no found item the holdings mask is 0, so the holdings screen is
    // skipped and the cursor starts on the lowest received slot, 4.
    EXPECT_EQ(f.state(), 11);
    EXPECT_EQ(f.sub(), 4);
    EXPECT_EQ(read_be16(f.m(), ram::screen_vars), 0);
    EXPECT_EQ(read_be16(f.m(), ram::screen_vars + 2), 0x0110);

    EXPECT_EQ(f.press(L), 1) << "nothing before the first item and no holdings";
    EXPECT_EQ(f.sub(), 4);
    EXPECT_EQ(f.state(), 11);
    EXPECT_EQ(f.press(R), 2);
    EXPECT_EQ(f.sub(), 8);
    EXPECT_EQ(f.press(R), 1);
    EXPECT_EQ(f.sub(), 8);
    EXPECT_EQ(f.press(L), 2);
    EXPECT_EQ(f.sub(), 4);
    EXPECT_EQ(f.press(C), 0);
    EXPECT_EQ(f.state(), 0);
}

// ---- inventory and received items ----

// Holdings: companion (bit 0), found slot 1 (bit 7); received slot 3.
void open_inventory(WalkerFixture& f, bool received) {
    f.fill_found_slot(1, 4);
    if (received) f.fill_received_slot(3, 2);
    // Goes through the menu instead of setting state 10 directly, because the centre press there
    // builds the two masks the inventory's cursor moves by.
    open(f, 1);
    f.set_ram(ram::menu_cursor, 4);
    f.press(C);
}

TEST(Inventory, CursorWalksTheHoldingsAndOnIntoTheReceivedItems) {
    WalkerFixture f;
    open_inventory(f, true);
    EXPECT_EQ(f.press(R), 2);
    EXPECT_EQ(f.sub(), 7);
    EXPECT_EQ(f.press(R), 2);
    EXPECT_EQ(f.state(), 11);
    EXPECT_EQ(f.sub(), 3);
    EXPECT_EQ(f.press(L), 2) << "back into the holdings at their last";
    EXPECT_EQ(f.state(), 10);
    EXPECT_EQ(f.sub(), 7);
    EXPECT_EQ(f.press(L), 2);
    EXPECT_EQ(f.sub(), 0);
    EXPECT_EQ(f.press(L), 1);
    EXPECT_EQ(f.state(), 1);
    EXPECT_EQ(f.sub(), 0);
    EXPECT_EQ(f.ram(ram::menu_cursor), 4) << "the menu reopens on the item left";
}

TEST(Inventory, RightAtTheEndWithoutReceivedItemsRefuses) {
    WalkerFixture f;
    open_inventory(f, false);
    f.set_ram(ram::screen_sub, 7);
    EXPECT_EQ(f.press(R), 1);
    EXPECT_EQ(f.state(), 10);
    EXPECT_EQ(f.sub(), 7);
}

TEST(Inventory, CentreShowsTheReceivedItemsOrGoesHome) {
    WalkerFixture f;
    open_inventory(f, true);
    EXPECT_EQ(f.press(C), 0);
    EXPECT_EQ(f.state(), 11);
    EXPECT_EQ(f.sub(), 3);

    WalkerFixture g;
    open_inventory(g, false);
    EXPECT_EQ(g.press(C), 0);
    EXPECT_EQ(g.state(), 0);
}

TEST(Inventory, LeftWithNoEarlierHoldingGoesBackToTheMenu) {
    WalkerFixture f;
    f.set_ram(ram::activity_flags, 0x10 | ACTIVITY_REGISTERED);
    open_inventory(f, false);
    EXPECT_EQ(f.sub(), 7);
    EXPECT_EQ(f.press(L), 1);
    EXPECT_EQ(f.state(), 1);
}

// ---- slot replace ----

TEST(SlotReplace, CursorMovesBetweenThreeSlots) {
    // On this screen screen_step is the slot cursor. Left at slot 0 goes home, giving up what
    // waits to be stored, while right at slot 2 just refuses; both give sound 1.
    const struct {
        u8 cursor, button, state, cursor_after;
        int sound;
    } cases[] = {{0, L, 0, 0, 1}, {1, L, 7, 0, 2}, {1, R, 7, 2, 2}, {2, R, 7, 2, 1}};
    for (const auto& c : cases) {
        WalkerFixture f;
        open(f, 7, 4, c.cursor);
        f.set_ram(ram::screen_vars, 1);
        EXPECT_EQ(f.press(c.button), c.sound);
        EXPECT_EQ(f.state(), c.state);
        if (c.state == 7) EXPECT_EQ(f.step(), c.cursor_after);
    }
}

TEST(SlotReplace, CentreReplacesTheFoundItemUnderTheCursor) {
    WalkerFixture f;
    // The slots start out with item 0, so the one that changes stands out: screen_sub 6 is the
    // waiting item and screen_step 1 the slot, 4 bytes after the first at 0xCEBC.
    for (int k = 0; k < 3; ++k) f.fill_found_slot(k, 0);
    open(f, 7, 6, 1);
    f.set_ram(ram::screen_vars, 1);
    EXPECT_EQ(f.press(C), 0);
    EXPECT_EQ(f.state(), 0);
    EXPECT_EQ(f.eeprom_be16(0xCEBC), ROUTE_ITEM_ID_BASE);
    EXPECT_EQ(f.eeprom_be16(0xCEBC + 4), ROUTE_ITEM_ID_BASE + 6);
    EXPECT_EQ(f.eeprom_be16(0xCEBC + 8), ROUTE_ITEM_ID_BASE);
    EXPECT_EQ(f.journal_kind(0), 11);
    EXPECT_EQ(f.journal_value(0), ROUTE_ITEM_ID_BASE + 6);
}

TEST(SlotReplace, CentreReplacesTheCaughtCreature) {
    WalkerFixture f;
    for (int k = 0; k < 3; ++k) f.fill_caught_slot(k, 0);
    open(f, 7, 2, 2);
    f.set_ram(ram::screen_vars, 0);
    EXPECT_EQ(f.press(C), 0);
    // Caught slots are 16 bytes apart, so slot 2 is at + 32. For creatures screen_sub counts from
    // 1: value 2 means route creature 1, with id base + 2, while slot 1 still holds creature 0, id
    // base + 1.
    EXPECT_EQ(f.eeprom_be16(0xCE8C + 32), ROUTE_CREATURE_ID_BASE + 2) << "route creature 1 (screen_sub 2)";
    EXPECT_EQ(f.eeprom_be16(0xCE8C + 16), ROUTE_CREATURE_ID_BASE + 1);
    EXPECT_EQ(f.journal_kind(0), 13);

    WalkerFixture g;
    g.fill_caught_slot(0, 0);
    open(g, 7, 0, 0);
    g.set_ram(ram::screen_vars, 0);
    EXPECT_EQ(g.press(C), 0);
    EXPECT_EQ(g.state(), 0);
    EXPECT_EQ(g.journal_kind(0), 0) << "no creature to store";
}

// ---- buttons pressed together ----

// Buttons pressed in one pass are handled one after another, but once a button has left the
// screen the rest are dropped: the old screen must not act on the new screen's RAM (slot
// replace storing into slot 0 with the companion's x as its mode, a menu opening on a
// refusal message, a pending home event out of nowhere).
TEST(ButtonsTogether, NoneActsAfterOneHasLeftTheScreen) {
    const struct {
        const char* name;
        u8 state, sub, step, buttons;
        u8 state_after, sub_after, step_after;
        int sound;
    } cases[] = {
        {"slot replace L+C at slot 0", 7, 4, 0, L | C, 0, 0, 0, 1},
        {"slot replace L+R at slot 0", 7, 4, 0, L | R, 0, 0, 0, 1},
        {"slot replace all three at slot 0", 7, 4, 0, L | R | C, 0, 0, 0, 1},
        {"profile L+R on the card", 8, 0, 0, L | R, 1, 0, 0, 1},
        {"profile L+C on the card", 8, 0, 0, L | C, 1, 0, 0, 1},
        {"inventory L+R at the companion", 10, 0, 0, L | R, 1, 0, 0, 1},
        {"inventory R into the received items, with C", 10, 8, 0, R | C, 11, 3, 0, 2},
        {"received items L back to the holdings, with C", 11, 3, 0, L | C, 10, 8, 0, 2},
        {"menu L at item 0, with R", 1, 0, 0, L | R, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WalkerFixture f;
        // Items 5 to 7 differ from item 4, which waits in the slot replace cases, so storing it in
        // any slot would change the EEPROM and fail the comparison below.
        for (int k = 0; k < 3; ++k) f.fill_found_slot(k, k + 5);
        f.fill_received_slot(3, 2);
        open(f, c.state, c.sub, c.step);
        if (c.state == 7) f.set_ram(ram::screen_vars, 1);  // an item waits to be stored
        if (c.state == 10 || c.state == 11) {
            // These cases enter the screen directly, so the masks the menu would have built are
            // written by hand: bits 0, 6, 7 and 8 make 0x01C1. Bit 8 is thus the last holding,
            // from which right crosses to received slot 3.
            write_be16(f.m(), ram::screen_vars, 0x01C1);     // companion, found slots 0-2
            write_be16(f.m(), ram::screen_vars + 2, 0x0008);  // received slot 3
        }
        f.set_ram(ram::menu_cursor, 0);
        u8 eeprom_before[EEPROM_SIZE];
        std::memcpy(eeprom_before, f.m().eeprom, EEPROM_SIZE);

        EXPECT_EQ(f.press(c.buttons), c.sound);
        EXPECT_EQ(f.state(), c.state_after);
        EXPECT_EQ(f.sub(), c.sub_after);
        EXPECT_EQ(f.step(), c.step_after);
        if (c.state == 1) {
            EXPECT_EQ(f.ram(ram::menu_cursor), 0) << "the old menu moved its cursor";
        }
        EXPECT_EQ(std::memcmp(eeprom_before, f.m().eeprom, EEPROM_SIZE), 0) << "the EEPROM changed";
    }
}

TEST(SlotReplace, OnlyModeOneStoresAnItemAndOnlyModeZeroACreature) {
    for (u8 mode : {2, 32, 0xFF}) {
        SCOPED_TRACE(int(mode));
        WalkerFixture f;
        for (int k = 0; k < 3; ++k) {
            f.fill_found_slot(k, k);
            f.fill_caught_slot(k, k);
        }
        // screen_sub 2 is valid both as item 2 and as route creature 1, and slot 0 holds item 0
        // and creature 0, so a store of either kind would alter the EEPROM.
        open(f, 7, 2, 0);
        f.set_ram(ram::screen_vars, mode);
        u8 eeprom_before[EEPROM_SIZE];
        std::memcpy(eeprom_before, f.m().eeprom, EEPROM_SIZE);
        EXPECT_EQ(f.press(C), 0);
        EXPECT_EQ(f.state(), 0);
        EXPECT_EQ(std::memcmp(eeprom_before, f.m().eeprom, EEPROM_SIZE), 0) << "something was stored";
    }
}

// ---- profile ----

TEST(Profile, PagesTurnUpToSevenAndBackToTheMenu) {
    const struct {
        u8 page, button, state, page_after;
        int sound;
    } cases[] = {{0, R, 8, 1, 2}, {6, R, 8, 7, 2}, {7, R, 8, 7, NO_SOUND}, {3, L, 8, 2, 2}, {0, L, 1, 0, 1}};
    for (const auto& c : cases) {
        WalkerFixture f;
        open(f, 8, c.page);
        f.set_ram(ram::menu_cursor, 3);
        EXPECT_EQ(f.press(c.button), c.sound) << int(c.page);
        EXPECT_EQ(f.state(), c.state);
        EXPECT_EQ(f.sub(), c.page_after);
        EXPECT_EQ(f.ram(ram::menu_cursor), 3);
    }
}

TEST(Profile, CentreGoesHomeBelowTheStepCap) {
    WalkerFixture f;
    open(f, 8, 2);
    write_be32(f.m(), ram::lifetime_steps, 9'999'998);
    EXPECT_EQ(f.press(C), 0);
    EXPECT_EQ(f.state(), 0);
}

TEST(Profile, RewardAtTheStepCapIsClaimedOnce) {
    WalkerFixture f;
    open(f, 8, 0);
    write_be32(f.m(), ram::lifetime_steps, 9'999'999);
    // Bit 0 of this byte records the claim; bit 6 is set beforehand to show that it survives, 0x40
    // becoming 0x41. screen_step goes from 0 to 1 (reward shown) to 2 (claimed), and the third C
    // goes home.
    f.set_eeprom(0xCE88, 0x40);
    EXPECT_EQ(f.press(C), 0);
    EXPECT_EQ(f.step(), 1);
    EXPECT_EQ(f.press(L), NO_SOUND) << "no page turns while the reward is shown";
    EXPECT_EQ(f.press(C), 7);
    EXPECT_EQ(f.step(), 2);
    EXPECT_EQ(f.m().eeprom[0xCE88], 0x41);
    EXPECT_EQ(f.press(C), 0);
    EXPECT_EQ(f.state(), 0);

    open(f, 8, 0, 1);
    EXPECT_EQ(f.press(C), 0);
    EXPECT_EQ(f.state(), 0) << "second claim goes home";
    EXPECT_EQ(f.m().eeprom[0xCE88], 0x41);
}

// ---- settings ----

u8 contrast_of(const WalkerFixture& f) { return (f.ram(ram::settings_byte) >> 3) & 0x0F; }
// settings_byte keeps the sound level in bits 1 and 2 and the contrast in bits 3 to 6: 0x3C holds
// level 2 and contrast 7.
u8 sound_of(const WalkerFixture& f) { return (f.ram(ram::settings_byte) >> 1) & 0x03; }

TEST(Settings, ContrastStepsBetweenZeroAndNineAndAlwaysTellsTheDisplay) {
    const struct {
        u8 from, button, to;
        int sound;
    } cases[] = {{0, L, 0, NO_SOUND}, {4, L, 3, 2}, {4, R, 5, 2}, {9, R, 9, NO_SOUND}};
    for (const auto& c : cases) {
        WalkerFixture f;
        open(f, 9, 2, 1);
        f.set_ram(ram::settings_byte, static_cast<u8>((c.from << 3) | 0x04));
        f.set_ram(ram::contrast_base, 0x1A);
        // Cleared so that the write to the display is seen even when the setting stays put: left
        // at 0 still has to send 0x1A + 0.
        f.m().lcd.contrast = 0;
        EXPECT_EQ(f.press(c.button), c.sound);
        EXPECT_EQ(contrast_of(f), c.to);
        EXPECT_EQ(f.m().lcd.contrast, 0x1A + c.to);
    }
}

TEST(Settings, SoundLevelCyclesAndTheCursorSoundPlaysAtTheNewLevel) {
    // The levels 0, 1 and 2 wrap both ways, and the new level decides about the sound: right from
    // 2 to 0 is silent, left from 0 to 2 is heard. sound_level is a second copy that must follow
    // settings_byte.
    const struct {
        u8 from, button, to;
        int sound;
    } cases[] = {{2, R, 0, NO_SOUND}, {0, R, 1, 2}, {0, L, 2, 2}, {1, L, 0, NO_SOUND}};
    for (const auto& c : cases) {
        WalkerFixture f;
        open(f, 9, 1, 0);
        f.set_ram(ram::settings_byte, static_cast<u8>(0x20 | (c.from << 1)));
        f.set_ram(ram::sound_level, c.from);
        EXPECT_EQ(f.press(c.button), c.sound);
        EXPECT_EQ(sound_of(f), c.to);
        EXPECT_EQ(f.ram(ram::sound_level), c.to);
        EXPECT_EQ(contrast_of(f), 4);
    }
}

TEST(Settings, ChoicePageMovesTheCursorOpensAPageOrLeaves) {
    WalkerFixture f;
    open(f, 9, 0, 0);
    f.set_ram(ram::menu_cursor, 5);
    EXPECT_EQ(f.press(R), 2);
    EXPECT_EQ(f.step(), 1);
    EXPECT_EQ(f.press(R), NO_SOUND);
    EXPECT_EQ(f.press(L), 2);
    EXPECT_EQ(f.step(), 0);
    EXPECT_EQ(f.press(C), 0);
    EXPECT_EQ(f.sub(), 1) << "sound page";
    open(f, 9, 0, 1);
    f.press(C);
    EXPECT_EQ(f.sub(), 2) << "contrast page";
    open(f, 9, 0, 0);
    // Here left is handled before the centre, the reverse of the menu, so the two together leave
    // and no page opens.
    EXPECT_EQ(f.press(L | C), 1) << "left to the menu; the centre is not handled";
    EXPECT_EQ(f.state(), 1);
    EXPECT_EQ(f.ram(ram::menu_cursor), 5);
}

TEST(Settings, CentreOnASettingPageSavesAndGoesHome) {
    WalkerFixture f;
    open(f, 9, 2, 1);
    f.set_ram(ram::settings_byte, 0x04 | (7 << 3));
    EXPECT_EQ(f.press(C), 0);
    EXPECT_EQ(f.state(), 0);
    EXPECT_EQ(f.m().eeprom[0x0156 + 23], 0x04 | (7 << 3));
    // The status is stored twice, 0x100 bytes apart, and both copies have to carry the new
    // settings.
    EXPECT_EQ(f.m().eeprom[0x0256 + 23], 0x04 | (7 << 3));
}

// ---- event message ----

void put_record(WalkerFixture& f, u16 address, u8 look, u8 sound, u8 first, u8 second) {
    f.set_ram(address, look);
    f.set_ram(static_cast<u16>(address + 1), sound);
    f.set_ram(static_cast<u16>(address + 2), first);
    f.set_ram(static_cast<u16>(address + 3), second);
}

TEST(EventMessage, CentreStepsThroughTheScriptPlayingEachRecordsSound) {
    WalkerFixture f;
    // Bit 0 of a record's first byte marks the last one: 0xE0 goes on, 0xE1 ends. C moves the
    // pointer 4 bytes and asks for the sound of the record it arrives at: 0xFE00 to 0xFE04 gives
    // 3, then 0xFE08 holds 16, which means none.
    put_record(f, 0xFE00, 0xE0, 16, 255, 30);
    put_record(f, 0xFE04, 0xE0, 3, 255, 31);
    put_record(f, 0xFE08, 0xE1, 16, 255, 32);
    open(f, 12, 4);
    write_be16(f.m(), ram::screen_vars + 2, 0xFE00);
    EXPECT_EQ(f.press(L | R), NO_SOUND);
    EXPECT_EQ(read_be16(f.m(), ram::screen_vars + 2), 0xFE00) << "only the centre button advances";
    EXPECT_EQ(f.press(C), 3);
    EXPECT_EQ(read_be16(f.m(), ram::screen_vars + 2), 0xFE04);
    EXPECT_EQ(f.press(C), NO_SOUND) << "sound 16: none";
    EXPECT_EQ(read_be16(f.m(), ram::screen_vars + 2), 0xFE08);
    EXPECT_EQ(f.press(C), NO_SOUND);
    EXPECT_EQ(f.state(), 0) << "last record: home without a sound";
}

TEST(EventMessage, ScriptsInTheRomWindowWork) {
    WalkerFixture f;
    const u8 script[] = {0x20, 16, 255, 40, 0x21, 5, 255, 41};
    for (u16 i = 0; i < sizeof script; ++i) f.set_rom(static_cast<u16>(0xBE00 + i), script[i]);
    open(f, 12);
    write_be16(f.m(), ram::screen_vars + 2, 0xBE00);
    EXPECT_EQ(f.press(C), 5);
    EXPECT_EQ(f.press(C), NO_SOUND);
    EXPECT_EQ(f.state(), 0);
}

TEST(EventMessage, RecordOutsideRomAndRamEndsTheScript) {
    WalkerFixture f;
    open(f, 12);
    // An address in neither window has no record to read and counts as the end, so the press goes
    // home instead of moving the pointer on.
    write_be16(f.m(), ram::screen_vars + 2, 0x1234);
    EXPECT_EQ(f.press(C), NO_SOUND);
    EXPECT_EQ(f.state(), 0);
}

TEST(EventMessage, NextRecordBeyondTheWindowPlaysSound255) {
    WalkerFixture f;
    // The record fills the window's last four bytes and its end bit is clear, so the press moves
    // the pointer to 0xC000, outside the window. The screen stays open there until the following
    // press ends it.
    f.set_rom(0xBFFC, 0x00);
    open(f, 12);
    write_be16(f.m(), ram::screen_vars + 2, 0xBFFC);
    f.press(C);
    EXPECT_EQ(read_be16(f.m(), ram::screen_vars + 2), 0xC000);
    EXPECT_EQ(f.state(), 12);
    f.press(C);
    EXPECT_EQ(f.state(), 0);
}

}  // namespace
