// Walk start, home-screen events and the catch store: their records and journal entries.
#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/journal/walk_records.h"
#include "firmware/timing/random_finds.h"
#include "walker_fixture.h"

namespace {

// The index is 9 minus one for every full 500 steps, and stops at 0. 4499 steps give 9 - 8 = 1,
// while 9999 would give 9 - 19 and is held at 0.
TEST(HomeEventStart, ItemIndexFollowsTheEventSteps) {
    const struct {
        u16 steps;
        u8 item;
    } cases[] = {{0, 9}, {499, 9}, {500, 8}, {4000, 1}, {4499, 1}, {4500, 0}, {9999, 0}};
    for (const auto& c : cases) {
        WalkerFixture f;
        // Occupying slot 0 shows that the search passes over a used slot instead of overwriting
        // it.
        f.fill_found_slot(0, 3);
        write_be16(f.m(), ram::event_steps, c.steps);
        home_event_start(f.m(), 1);
        EXPECT_EQ(f.step(), c.item) << c.steps;
        EXPECT_EQ(f.eeprom_be16(0xCEBC + 4), ROUTE_ITEM_ID_BASE + c.item) << "first free slot: 1";
        EXPECT_EQ(f.eeprom_be16(0xCEBC + 8), 0);
        // The journal kind of a home event is the event kind plus 16, so event 1 is journalled as
        // 17.
        EXPECT_EQ(f.journal_kind(0), 17);
        EXPECT_EQ(f.journal_value(0), ROUTE_ITEM_ID_BASE + c.item);
    }
}

TEST(HomeEventStart, ShowsTheEventScriptFromTheRom) {
    WalkerFixture f;
    // The ROM table holds one 2-byte script address per event kind, high byte first. Kind 4 is
    // read from 0xBD8C, and the address ends up in screen variables 2 and 3.
    f.set_rom(0xBD84 + 2 * 4, 0xBE);
    f.set_rom(0xBD84 + 2 * 4 + 1, 0x10);
    write_be16(f.m(), ram::event_seconds, 3600);
    home_event_start(f.m(), 4);
    EXPECT_EQ(f.state(), 12);
    EXPECT_EQ(f.sub(), 4);
    EXPECT_EQ(read_be16(f.m(), ram::screen_vars + 2), 0xBE10);
    EXPECT_EQ(read_be16(f.m(), ram::event_seconds), 0);
}

TEST(HomeEventStart, ItemWithAllSlotsInUseStoresNothingButJournals) {
    WalkerFixture f;
    // All three slots hold item 7 beforehand and must still hold it afterwards. The find is
    // journalled even though it is not stored.
    for (int k = 0; k < 3; ++k) f.fill_found_slot(k, 7);
    home_event_start(f.m(), 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f.eeprom_be16(static_cast<u16>(0xCEBC + 4 * k)), ROUTE_ITEM_ID_BASE + 7);
    EXPECT_EQ(f.journal_kind(0), 17);
}

// Kinds 2, 3 and 4 add 50, 20 and 10 watts. In the first case 9980 + 50 = 10030 is cut to 9999.
TEST(HomeEventStart, WattEventsAddTheirWattsUpTo9999) {
    const struct {
        u8 kind;
        u16 before, after;
    } cases[] = {{2, 9980, 9999}, {2, 100, 150}, {3, 100, 120}, {4, 100, 110}};
    for (const auto& c : cases) {
        WalkerFixture f;
        write_be16(f.m(), ram::watts, c.before);
        // A known generator state lets the test work out the expected message variant itself: one
        // step of the generator, shifted right by 3, modulo 3.
        write_be32(f.m(), ram::random_state, 0);
        home_event_start(f.m(), c.kind);
        EXPECT_EQ(read_be16(f.m(), ram::watts), c.after);
        EXPECT_EQ(f.eeprom_be16(0x0156 + 14), c.after) << "status saved";
        // The screen shows the event's full amount, so the capped case still shows 50 although
        // only 19 watts were added.
        EXPECT_EQ(f.step(), c.kind == 2 ? 50 : c.kind == 3 ? 20 : 10);
        EXPECT_EQ(f.journal_kind(0), c.kind + 16);
        EXPECT_EQ(f.var(0), (random_successor(0) >> 3) % 3) << "the message variant";
    }
}

TEST(HomeEventStart, OtherEventsShowNoValueAndDrawNoVariant) {
    WalkerFixture f;
    // A leftover value here shows that the event clears the step instead of leaving it alone.
    f.set_ram(ram::screen_step, 9);
    write_be32(f.m(), ram::random_state, 0);
    home_event_start(f.m(), 6);
    EXPECT_EQ(f.step(), 0);
    EXPECT_EQ(f.var(0), 0);
    // An unchanged generator state proves that no random number was drawn for this kind.
    EXPECT_EQ(read_be32(f.m(), ram::random_state), 0u);
    EXPECT_EQ(f.journal_kind(0), 22);
}

// The event copies the next companion's pictures and record over the current ones, resets the
// counters and starts a new journal. Identity byte 91 records that this has happened, so a repeat
// must not copy again.
TEST(HomeEventStart, NewCompanionTakesOverTheRouteOnce) {
    WalkerFixture f;
    Machine& m = f.m();
    // The companion bit is left out here, so finding it set afterwards shows that the event set
    // it.
    f.set_ram(ram::activity_flags, 0x10 | ACTIVITY_REGISTERED);
    write_be16(m, ram::event_steps, 400);
    write_be16(m, ram::minute_count, 300);
    // Each source block has its own fill value, so a swapped copy would show. The checks at
    // offsets 383, 1535 and 319 confirm that the last byte of each block arrives too.
    for (u16 i = 0; i < 384; ++i) f.set_eeprom(static_cast<u16>(0x9D7E + i), 0x11);
    for (u16 i = 0; i < 1536; ++i) f.set_eeprom(static_cast<u16>(0x9EFE + i), 0x22);
    for (u16 i = 0; i < 320; ++i) f.set_eeprom(static_cast<u16>(0xA77E + i), 0x33);
    f.set_eeprom(0xCF90 + 136 * 5, 27);  // an old journal entry
    for (u16 copy : {u16{0x00ED}, u16{0x01ED}}) {  // identity byte 91 = 1: registered, no companion yet
        f.set_eeprom(static_cast<u16>(copy + 91), 1);
        // The byte after the 104 record bytes is their checksum. Byte 91 falls from 3 to 1, so the
        // checksum must fall by 2 in both copies, or the record would no longer be valid.
        f.set_eeprom(static_cast<u16>(copy + 104), static_cast<u8>(m.eeprom[copy + 104] - 2));
    }

    home_event_start(m, 7);

    EXPECT_TRUE(ram_bit(m, ram::activity_flags, ACTIVITY_COMPANION_WALKS));
    EXPECT_EQ(read_be16(m, ram::event_steps), 0);
    EXPECT_EQ(read_be16(m, ram::minute_count), 0);
    EXPECT_EQ(m.eeprom[0x00ED + 91], 1 | 6);
    EXPECT_EQ(m.eeprom[0x91BE], 0x11);
    EXPECT_EQ(m.eeprom[0x91BE + 383], 0x11);
    EXPECT_EQ(m.eeprom[0x933E + 1535], 0x22);
    EXPECT_EQ(m.eeprom[0x993E + 319], 0x33);
    // The companion record now holds route creature 2's record (route bytes 114–129).
    EXPECT_EQ(f.eeprom_be16(0x8F00), ROUTE_CREATURE_ID_BASE + 3);
    EXPECT_EQ(m.eeprom[0x8F0C], 0x40 + 32 + 12);
    EXPECT_EQ(m.eeprom[0x8F0D], 0x6D) << "bit 7 of byte 13 cleared";
    EXPECT_EQ(m.eeprom[0x8F0F], 0x40 + 32 + 15);
    EXPECT_EQ(m.eeprom[0x8F10], 0) << "route bytes 16–37 cleared";
    // This is route byte 38, just past the cleared range. The fixture set it to 50, and the event
    // makes it 70.
    EXPECT_EQ(m.eeprom[0x8F26], 0x46);
    EXPECT_EQ(m.eeprom[0xCF90 + 136 * 5], 0) << "journal emptied";
    // Entry 0 holds this event, so the journal must be emptied before the entry is written, not
    // after.
    EXPECT_EQ(f.journal_kind(0), 23);

    // A second new-companion event finds identity byte 91 bit 1 set and changes nothing more.
    f.set_eeprom(0x8F00, 0x42);
    // The marker 0x42 would turn back into 0x02, the high byte of the creature's id, if the record
    // were copied again.
    home_event_start(m, 7);
    EXPECT_EQ(m.eeprom[0x8F00], 0x42);
}

TEST(CatchStore, RouteCreatureGoesIntoTheFirstFreeSlot) {
    WalkerFixture f;
    f.fill_caught_slot(0, 0);
    // The choice in sub counts from 1, so 3 means route creature 2, whose id is 0x0203.
    f.set_ram(ram::screen_sub, 3);
    catch_store(f.m());
    EXPECT_EQ(f.eeprom_be16(0xCE8C + 16), ROUTE_CREATURE_ID_BASE + 3);
    // Byte 2 of the record shows that more than the id was copied into the slot.
    EXPECT_EQ(f.m().eeprom[0xCE8C + 16 + 2], 0x40 + 32 + 2);
    EXPECT_EQ(f.eeprom_be16(0xCE8C + 32), 0);
    EXPECT_EQ(f.journal_kind(0), 13);
    EXPECT_EQ(f.eeprom_be16(journal_entry(0) + 12), ROUTE_CREATURE_ID_BASE + 3);
}

TEST(CatchStore, FullSlotsOpenSlotReplaceWithoutJournal) {
    WalkerFixture f;
    for (int k = 0; k < 3; ++k) f.fill_caught_slot(k, 0);
    // The chosen creature has id 0x0202 and the slots hold 0x0201, so an overwritten slot would be
    // noticed. The leftover 7 in the next line must be reset to 0.
    f.set_ram(ram::screen_sub, 2);
    f.set_ram(ram::screen_vars, 7);
    catch_store(f.m());
    EXPECT_EQ(f.state(), 7);
    EXPECT_EQ(f.step(), 1);
    EXPECT_EQ(f.var(0), 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f.eeprom_be16(static_cast<u16>(0xCE8C + 16 * k)), ROUTE_CREATURE_ID_BASE + 1);
    EXPECT_EQ(f.journal_kind(0), 0);
}

TEST(CatchStore, SpecialCreatureCopiesItsRecordsOnce) {
    WalkerFixture f;
    Machine& m = f.m();
    // Each byte holds the low byte of its own address, so a misplaced copy would show. The 60
    // bytes land at 0xBA44 to 0xBA7F, from 0x08 to 0x43.
    for (u16 a = 0xBF08; a < 0xBF44; ++a) f.set_eeprom(a, static_cast<u8>(a));
    for (u16 i = 0; i < 368; ++i) f.set_eeprom(static_cast<u16>(0xBF7C + i), 0x77);
    for (u16 i = 0; i < 320; ++i) f.set_eeprom(static_cast<u16>(0xC6FC + i), 0x66);
    f.set_ram(ram::screen_sub, 4);
    catch_store(m);
    EXPECT_EQ(m.eeprom[0xBA44], 0x08);
    EXPECT_EQ(m.eeprom[0xBA7F], 0x43);
    EXPECT_EQ(m.eeprom[0xBA80], 0x77);
    EXPECT_EQ(m.eeprom[0xBBEF], 0x77);
    EXPECT_EQ(m.eeprom[0xBC00], 0x66);
    EXPECT_EQ(m.eeprom[0xBD3F], 0x66);
    // Bit 5 of this byte marks the special creature as held, and it is what makes the second call
    // copy nothing.
    EXPECT_EQ(m.eeprom[0xB800], 0x20);
    EXPECT_EQ(f.journal_kind(0), 14);

    // Clearing one copied byte exposes a second copy, which would bring 0x08 back.
    m.eeprom[0xBA44] = 0;
    catch_store(m);
    EXPECT_EQ(m.eeprom[0xBA44], 0) << "held already: nothing copied";
    EXPECT_EQ(f.journal_kind(1), 0);
}

TEST(CatchStore, NoCreatureChosenDoesNothing) {
    WalkerFixture f;
    // Choices 1 to 4 are valid, so 0 and 5 test the values just outside both ends.
    f.set_ram(ram::screen_sub, 0);
    catch_store(f.m());
    f.set_ram(ram::screen_sub, 5);
    catch_store(f.m());
    EXPECT_EQ(f.journal_kind(0), 0);
    EXPECT_EQ(f.state(), 0);
}

TEST(WalkStart, CommitsTheStagedWalkAndStartsAFreshJournal) {
    WalkerFixture f;
    Machine& m = f.m();
    f.set_ram(ram::activity_flags, 0x10);
    // Gives all 24 journal entries a kind byte, so that entries surviving the walk start can be
    // detected.
    for (int k = 0; k < 24; ++k) m.eeprom[0xCF90 + 136 * k] = 11;
    // The staging areas lie inside the journal: staged bytes go in after the old entries.
    for (u32 a = 0xD700; a < 0xD700 + 190; ++a) m.eeprom[a] = 0x3C;  // staged route block
    m.eeprom[0xD480] = 0x5D;                                         // staged 0xCC00
    // The journal's last entry ends at 0xDBCB, so this byte and the next one lie beyond it and
    // show that the clearing goes further than the entries.
    m.eeprom[0xDE24] = 9;
    m.eeprom[0xF38B] = 9;
    f.fill_caught_slot(0, 0);
    f.fill_received_slot(9, 0);
    write_be16(m, ram::watts, 500);
    write_be16(m, ram::event_steps, 44);
    f.set_ram(ram::journal_next, 7);
    // Each peer byte holds 0xC0 plus its index, cut to 8 bits, so its origin can be recognised.
    // Byte 89 becomes 0x19.
    for (u16 i = 0; i < 104; ++i) f.set_ram(static_cast<u16>(ram::peer_record + i), static_cast<u8>(0xC0 + i));

    walk_start(m);

    EXPECT_EQ(m.eeprom[0x8F00], 0x3C);
    EXPECT_EQ(m.eeprom[0xCC00], 0x5D);
    EXPECT_EQ(m.eeprom[0x016F], 0x00);
    EXPECT_EQ(m.eeprom[0x0170], 0x01);
    EXPECT_EQ(m.eeprom[0x026F], 0x00);
    EXPECT_EQ(m.eeprom[0x0270], 0x01);
    EXPECT_EQ(m.eeprom[0xDE24], 0);
    EXPECT_EQ(m.eeprom[0xF38B], 0);
    EXPECT_EQ(f.eeprom_be16(0xCE8C), 0);
    EXPECT_EQ(f.eeprom_be16(0xCEC8 + 36), 0);
    EXPECT_EQ(read_be16(m, ram::watts), 0);
    EXPECT_EQ(read_be16(m, ram::event_steps), 0);
    EXPECT_EQ(f.eeprom_be16(0x0156 + 14), 0) << "status saved with 0 watts";
    EXPECT_EQ(f.ram(ram::activity_flags) & 0x06, 0x06);
    EXPECT_EQ(m.eeprom[0x00ED + 0], 0xC0);
    EXPECT_EQ(m.eeprom[0x00ED + 15], 0xC0 + 15);
    EXPECT_EQ(m.eeprom[0x00ED + 16], 0) << "bytes 16–71 keep the walker's own";
    EXPECT_EQ(m.eeprom[0x00ED + 89], static_cast<u8>(0xC0 + 89));
    // This byte is set by the walk start itself: a copy from the peer would have been 0x1B. Bytes
    // 94 and 95 likewise differ from the peer's 0x1E and 0x1F.
    EXPECT_EQ(m.eeprom[0x00ED + 91], 3);
    EXPECT_EQ(m.eeprom[0x00ED + 93], static_cast<u8>(0xC0 + 93));
    EXPECT_EQ(m.eeprom[0x00ED + 94], 0x00);
    EXPECT_EQ(m.eeprom[0x00ED + 95], 0x02);
    EXPECT_EQ(f.journal_kind(0), 25);
    for (int k = 1; k < 24; ++k) EXPECT_EQ(m.eeprom[0xCF90 + 136 * k], 0) << k;
    // The index restarts at 0 instead of going on from 7, and the walk-start entry then moves it
    // to 1.
    EXPECT_EQ(f.ram(ram::journal_next), 1);
}

}  // namespace
