// The generator, the walk-event roll and the draws of the search games, on the fixture walker.
#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/random_finds.h"
#include "firmware/timing/walk_events.h"
#include "walker_fixture.h"

namespace {

// The state sits big-endian in the walker's RAM. Tests compare it with repeated random_successor
// values, so a match also pins down how many draws the code made.
u32 state_of(const Machine& machine) { return read_be32(machine, ram::random_state); }

// From 0 the product vanishes and only the increment stays: 1013904223 is 0x3C6EF35F, so the first
// byte is 0x3C and the fourth 0x5F. The second expectation is computed in u32 and wraps modulo
// 2^32, as the stored state must.
TEST(RandomNext, StepsFromZeroAndStoresBigEndian) {
    WalkerFixture f;
    write_be32(f.m(), ram::random_state, 0);
    EXPECT_EQ(random_next(f.m()), 1013904223u);
    EXPECT_EQ(f.ram(ram::random_state), 0x3C);
    EXPECT_EQ(f.ram(ram::random_state + 3), 0x5F);
    EXPECT_EQ(random_next(f.m()), 1013904223u * 1664525u + 1013904223u);
}

struct WalkEventCase {
    const char* name;
    // Both draws match the new state modulo 100: seed 0 gives 1013904223, and seed 1 gives
    // 1013904223 + 1664525 = 1015568748.
    u32 seed;  // 0 draws 23 (an event may come), 1 draws 48 (none)
    bool companion;
    u16 event_seconds;
    u16 event_steps;
    u8 bias;  // route block byte 0x26
    bool slots_full;
    u16 minutes;
    u8 kind;
};

void PrintTo(const WalkEventCase& c, std::ostream* out) { *out << c.name; }

class WalkEventRoll : public ::testing::TestWithParam<WalkEventCase> {};

TEST_P(WalkEventRoll, GivesTheKindOfTheFirstRuleThatApplies) {
    const WalkEventCase& c = GetParam();
    WalkerFixture f;
    Machine& m = f.m();
    write_be32(m, ram::random_state, c.seed);
    // Bit 3 and the due flag are set on purpose, so that their clearing can be checked after the
    // roll, whatever kind comes out.
    f.set_ram(ram::activity_flags, static_cast<u8>(0x10 | 0x08 | ACTIVITY_WALK_EVENT_DUE | ACTIVITY_REGISTERED |
                                                   (c.companion ? ACTIVITY_COMPANION_WALKS : 0)));
    write_be16(m, ram::event_seconds, c.event_seconds);
    write_be16(m, ram::event_steps, c.event_steps);
    write_be16(m, ram::minute_count, c.minutes);
    f.set_eeprom(0x8F26, c.bias);
    if (c.slots_full)
        for (int k = 0; k < 3; ++k) f.fill_found_slot(k, k);
    // Both bytes start at 9, a value no case expects, so the cases without an event prove that the
    // roll writes 0 rather than leaving them alone.
    f.set_ram(ram::screen_sub, 9);
    f.set_ram(ram::screen_step, 9);

    walk_event_roll(m);

    EXPECT_EQ(f.sub(), c.kind);
    EXPECT_EQ(f.step(), c.kind ? 48 : 0);
    EXPECT_EQ(f.ram(ram::activity_flags) & 0x09, 0) << "roll due and bit 3 are cleared";
    EXPECT_EQ(state_of(m), random_successor(c.seed)) << "one step only";
}

// Neighbouring cases bracket the limits: 299 and 300 steps alone, 79 and 80 bias, 51 and 50 steps,
// 59 and 60 minutes. Order matters too: with 500 steps and bias 90 the item rule wins, and full
// slots let the same input fall through to kind 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkEventRoll,
    ::testing::Values(WalkEventCase{"draw_48_no_event", 1, false, 3600, 300, 0, false, 0, 0},
                      WalkEventCase{"alone_299_steps", 0, false, 3600, 299, 0, false, 0, 0},
                      WalkEventCase{"alone_300_steps", 0, false, 0, 300, 0, false, 0, 7},
                      WalkEventCase{"companion_3599_seconds", 0, true, 3599, 9999, 95, false, 99, 0},
                      WalkEventCase{"item_with_free_slot", 0, true, 3600, 500, 90, false, 0, 1},
                      WalkEventCase{"item_but_slots_full", 0, true, 3600, 500, 90, true, 0, 2},
                      WalkEventCase{"big_watts", 0, true, 3600, 250, 80, false, 0, 2},
                      WalkEventCase{"bias_79", 0, true, 3600, 250, 79, false, 0, 3},
                      WalkEventCase{"steps_200", 0, true, 3600, 200, 0, false, 0, 3},
                      WalkEventCase{"steps_100", 0, true, 3600, 100, 0, false, 0, 4},
                      WalkEventCase{"steps_99_idle", 0, true, 3600, 99, 0, false, 60, 0},
                      WalkEventCase{"steps_51_idle", 0, true, 3600, 51, 0, false, 60, 0},
                      WalkEventCase{"steps_50_idle", 0, true, 3600, 50, 0, false, 60, 5},
                      WalkEventCase{"steps_50_not_idle", 0, true, 3600, 50, 0, false, 59, 0}),
    [](const ::testing::TestParamInfo<WalkEventCase>& info) { return std::string(info.param.name); });

// Sets route creature k's minimum steps (LE) and chance.
void set_creature_rule(WalkerFixture& f, int k, u16 steps, u8 chance) {
    // Three two-byte minimums fill 0x8F82 to 0x8F87 and the chance bytes follow at 0x8F88, so k
    // must stay within 0 to 2; k = 3 would write its steps over the chances.
    f.set_eeprom_le16(static_cast<u16>(0x8F82 + 2 * k), steps);
    f.set_eeprom(static_cast<u16>(0x8F88 + k), chance);
}

// Checks what every encounter leaves behind. count_value is the generator value that decides the
// count; the stored state must be one step beyond it.
void expect_encounter_end(WalkerFixture& f, u32 seed, u32 count_value, int creature_bonus) {
    u32 last = random_successor(count_value);
    EXPECT_EQ(state_of(f.m()), last) << "the count's value is never stored by itself";
    // Bit 3 of the value adds 0 or 1 to a base of 3, and creature_bonus is subtracted: 0 gives a
    // count of 3 or 4, 2 gives 1 or 2.
    EXPECT_EQ(f.var(2), static_cast<u8>(3 + ((count_value >> 3) & 1) - creature_bonus));
    EXPECT_EQ(f.var(3), (last >> 5) & 3);
    EXPECT_EQ(f.var(4), 5);
    EXPECT_EQ(f.var(5), f.rom[0xBF1A - ROM_WINDOW_START]);
    EXPECT_EQ(f.var(6), 0);
    EXPECT_EQ(f.step(), 0);
    (void)seed;
}

// Creature 0 hits on the first draw, so the count comes from the second and the last value from
// the third. From seed 77 the second value ends in hex digit 7, bit 3 is clear and the count is 3.
TEST(DrawEncounter, FirstRouteCreatureWhenItsStepsAndChanceAllow) {
    WalkerFixture f;
    set_creature_rule(f, 0, 0, 100);
    write_be32(f.m(), ram::random_state, 77);
    draw_encounter(f.m());
    EXPECT_EQ(f.sub(), 1);
    u32 r = random_successor(77);
    expect_encounter_end(f, 77, random_successor(r), 0);
}

// Creature 0 is one step short and costs no draw; creature 1 is drawn once and misses at chance 0.
// The third is then taken without a draw of its own, which is why the count is again the second
// value.
TEST(DrawEncounter, ThirdCreatureWithCountOneOrTwoWhenNoOtherQualifies) {
    WalkerFixture f;
    set_creature_rule(f, 0, 5000, 100);
    set_creature_rule(f, 1, 0, 0);
    write_be32(f.m(), ram::today_steps, 4999);
    write_be32(f.m(), ram::random_state, 12345);
    draw_encounter(f.m());
    EXPECT_EQ(f.sub(), 3);
    expect_encounter_end(f, 12345, random_successor(random_successor(12345)), 2);
    EXPECT_GE(f.var(2), 1);
    EXPECT_LE(f.var(2), 2);
}

// Today's 10 steps equal the special creature's minimum, so the limit is inclusive. It is tried
// before the route and uses one chance draw; from seed 5 the count value ends in hex digit F,
// giving 4.
TEST(DrawEncounter, SpecialCreatureOnTheVariantRoute) {
    WalkerFixture f;
    f.set_ram(ram::settings_byte, 0x25);
    f.set_eeprom_le16(0xBF44, 10);
    f.set_eeprom(0xBF46, 100);
    write_be32(f.m(), ram::today_steps, 10);
    write_be32(f.m(), ram::random_state, 5);
    draw_encounter(f.m());
    EXPECT_EQ(f.sub(), 4);
    expect_encounter_end(f, 5, random_successor(random_successor(5)), 0);
    EXPECT_GE(f.var(2), 3);
}

// Bit 0x20 at 0xB800 marks the special creature as held. Its chance stays at 100, so a result of 1
// can only come from skipping it.
TEST(DrawEncounter, SpecialCreatureHeldAlreadyFallsBackToTheRoute) {
    WalkerFixture f;
    f.set_ram(ram::settings_byte, 0x25);
    f.set_eeprom(0xBF46, 100);
    f.set_eeprom(0xB800, 0x20);
    set_creature_rule(f, 0, 0, 100);
    draw_encounter(f.m());
    EXPECT_EQ(f.sub(), 1);
}

TEST(DrawEncounter, SpecialCreatureWhoseFlagIsSetIsNotOffered) {
    WalkerFixture f;
    f.set_ram(ram::settings_byte, 0x25);
    f.set_eeprom(0xBF46, 100);
    f.set_eeprom(0xBF7A, 10);  // flag 10: bit 2 of identity byte 57
    set_creature_rule(f, 1, 0, 100);
    draw_encounter(f.m());
    EXPECT_EQ(f.sub(), 4) << "flag clear: offered";

    // Set flag 10 in both identity copies (record checksum updated).
    WalkerFixture g;
    g.set_ram(ram::settings_byte, 0x25);
    g.set_eeprom(0xBF46, 100);
    g.set_eeprom(0xBF7A, 10);
    set_creature_rule(g, 0, 0, 100);
    // The checksum at offset 104 must grow by the same 4 that byte 57 gains, which assumes that
    // byte held 0 before. Both copies are changed alike so that they still agree.
    for (u16 copy : {u16{0x00ED}, u16{0x01ED}}) {
        g.set_eeprom(static_cast<u16>(copy + 57), 0x04);
        g.set_eeprom(static_cast<u16>(copy + 104), static_cast<u8>(g.m().eeprom[copy + 104] + 4));
    }
    draw_encounter(g.m());
    EXPECT_EQ(g.sub(), 1);
}

TEST(StartItemSearch, HidesTheItemUnderOneOfSixSpots) {
    WalkerFixture f;
    write_be32(f.m(), ram::random_state, 99);
    start_item_search(f.m());
    u32 x = random_successor(99);
    // Seed 99 steps to 1178692198; shifted right by 5 and cut to a byte that is 83, and 83 % 6
    // puts the item under spot 5.
    EXPECT_EQ(f.var(3), ((x >> 5) & 0xFF) % 6);
    EXPECT_EQ(f.var(1), 0);
    EXPECT_EQ(f.var(2), 2);
    EXPECT_EQ(f.var(4), 0xFF);
    EXPECT_EQ(f.var(5), 0);
    EXPECT_EQ(f.step(), 0);
}

// An item whose step minimum is not reached costs no draw, so with all ten out of reach the state
// stays at 4242 and the last item is the fallback.
TEST(DrawItem, NoThresholdMetGivesItemNineWithoutDrawing) {
    WalkerFixture f;
    for (int i = 0; i < 10; ++i) f.set_eeprom_le16(static_cast<u16>(0x8FA0 + 2 * i), 1000);
    write_be32(f.m(), ram::random_state, 4242);
    draw_item(f.m());
    EXPECT_EQ(f.sub(), 9);
    EXPECT_EQ(state_of(f.m()), 4242u);
    EXPECT_EQ(f.var(8) << 8 | f.var(9), ROUTE_ITEM_ID_BASE + 9);
    EXPECT_EQ(f.var(6), 0) << "slot 0 free";
}

// The state moves twice, once for item 1's miss and once for item 2's hit; item 0 must not add a
// third step.
TEST(DrawItem, FirstQualifyingItemWhoseChanceHits) {
    WalkerFixture f;
    f.set_eeprom_le16(0x8FA0, 1000);  // item 0 needs more steps: no draw
    f.set_eeprom(0x8FB4 + 1, 0);      // item 1 drawn, never hits
    f.set_eeprom(0x8FB4 + 2, 100);    // item 2 always hits
    f.fill_found_slot(0, 5);
    f.fill_found_slot(1, 5);
    write_be32(f.m(), ram::random_state, 1);
    draw_item(f.m());
    EXPECT_EQ(f.sub(), 2);
    EXPECT_EQ(state_of(f.m()), random_successor(random_successor(1)));
    EXPECT_EQ(f.var(6), 2) << "first free found slot";

    // With all three slots taken the index becomes 3, one past the last slot, which stands for no
    // free slot.
    f.fill_found_slot(2, 5);
    draw_item(f.m());
    EXPECT_EQ(f.var(6), 3);
}

TEST(DrawItem, VariantRouteGivesTheSpecialGiftOnce) {
    WalkerFixture f;
    Machine& m = f.m();
    f.set_ram(ram::settings_byte, 0x25);
    // Each byte holds its offset plus 1, so a copied byte tells where it came from: 0x49 can only
    // be offset 0x48. The threshold, chance and flag lines must come after this loop, which would
    // overwrite them.
    for (u16 i = 0; i < 124; ++i) f.set_eeprom(static_cast<u16>(0xBF00 + i), static_cast<u8>(i + 1));
    f.set_eeprom_le16(0xBF4A, 0);
    f.set_eeprom(0xBF4C, 100);
    f.set_eeprom(0xBF7B, 0);
    for (u16 i = 0; i < 384; ++i) f.set_eeprom(static_cast<u16>(0xCA3C + i), 0x5A);
    draw_item(m);
    EXPECT_EQ(f.sub(), 10);
    EXPECT_EQ(m.eeprom[0xBD40], 1);
    EXPECT_EQ(m.eeprom[0xBD44], 5);
    EXPECT_EQ(m.eeprom[0xBD46], 0x49);
    EXPECT_EQ(m.eeprom[0xBD47], 0x4A);
    // The 384 bytes from 0xCA3C land behind an 8-byte head, so the last one is at offset 8 + 384 -
    // 1 = 391.
    EXPECT_EQ(m.eeprom[0xBD48], 0x5A);
    EXPECT_EQ(m.eeprom[0xBD40 + 391], 0x5A);
    EXPECT_EQ(m.eeprom[0xB800] & 0x40, 0x40);
    EXPECT_EQ(f.journal_kind(0), 12);
    EXPECT_EQ(f.journal_value(0), 0x494A);
    EXPECT_EQ(read_be16(m, ram::watts), 100) << "the gift pays no watts";

    // A gift is stored now: the next find pays watts instead.
    f.set_ram(ram::screen_vars + 2, 1);
    draw_item(m);
    EXPECT_EQ(f.var(5), 6);
    EXPECT_EQ(read_be16(m, ram::watts), 106);
    EXPECT_EQ(f.eeprom_be16(0x0156 + 14), 106) << "status block saved";
}

// 9995 + 10 would be 10005, so the total stops at 9999 while var 5 still holds the full 10.
TEST(DrawItem, VariantRouteWattsAreCappedAt9999) {
    WalkerFixture f;
    f.set_ram(ram::settings_byte, 0x25);
    f.set_eeprom(0xBF4C, 0);  // the gift's chance never hits
    write_be16(f.m(), ram::watts, 9995);
    f.set_ram(ram::screen_vars + 2, 2);
    draw_item(f.m());
    EXPECT_EQ(f.var(5), 10);
    EXPECT_EQ(read_be16(f.m(), ram::watts), 9999);
}

// The table entry for level 0 is set to 100, so the refusal comes from the level itself and not
// from its chance. The generator must still advance once.
TEST(RollCatch, LevelZeroNeverCatchesButStillDraws) {
    WalkerFixture f;
    f.set_rom(0xBB44, 100);
    f.set_ram(ram::screen_vars + 1, 0);
    write_be32(f.m(), ram::random_state, 3);
    EXPECT_FALSE(roll_catch(f.m()));
    EXPECT_EQ(state_of(f.m()), random_successor(3));
}

// The table is indexed by level from 0xBB44. Chances of 100 and 0 make the results independent of
// the generator state.
TEST(RollCatch, ChanceOfTheLevelFromTheRomTable) {
    WalkerFixture f;
    f.set_rom(0xBB45, 100);
    f.set_rom(0xBB46, 0);
    f.set_ram(ram::screen_vars + 1, 1);
    EXPECT_TRUE(roll_catch(f.m()));
    f.set_ram(ram::screen_vars + 1, 2);
    EXPECT_FALSE(roll_catch(f.m()));
}

TEST(RecordFind, JournalsTheOutcomeWithTheCreatureAsVariant) {
    WalkerFixture f;
    f.set_ram(ram::screen_sub, 2);
    record_find(f.m(), 15);
    EXPECT_EQ(f.journal_kind(0), 15);
    EXPECT_EQ(f.eeprom_be16(journal_entry(0) + 12), ROUTE_CREATURE_ID_BASE + 2) << "variant 2: creature record 2's id";
    EXPECT_EQ(read_be16(f.m(), ram::transfer_end), 0xFA36);
}

struct CursorCase {
    // -1 is stored as 0xFF and means the position before slot 0.
    i8 from;
    u16 mask;
    bool end;
    // Not used when end is true: the cursor must then still equal from.
    u8 to;
};

// The search starts above the current slot, so a slot's own bit does not count: from 0 with bits 0
// and 2 set it moves to 2, and from 2 it reports the end.
TEST(NextSetSlot, MovesToTheNextSetBitOrReportsTheEnd) {
    const CursorCase cases[] = {
        {-1, 0x0001, false, 0}, {-1, 0x0000, true, 0xFF}, {0, 0x0005, false, 2}, {2, 0x0005, true, 2},
        {9, 0x03FF, true, 9},   {3, 0x0200, false, 9},   {8, 0x0100, true, 8},
    };
    for (const CursorCase& c : cases) {
        WalkerFixture f;
        f.set_ram(ram::screen_sub, static_cast<u8>(c.from));
        EXPECT_EQ(next_set_slot(f.m(), c.mask), c.end) << int(c.from) << " mask " << c.mask;
        EXPECT_EQ(f.sub(), c.end ? static_cast<u8>(c.from) : c.to) << int(c.from) << " mask " << c.mask;
    }
}

// The current slot is looked at last: from 4 with bits 0 and 4 set the search passes 9, wraps and
// stops at 0, while bit 4 alone leads back to 4. An empty mask leaves the cursor where it was. The
// end field plays no part here.
TEST(FirstSetSlotAfter, SearchesOnwardsAndWrapsAroundTen) {
    const CursorCase cases[] = {
        {9, 0x0001, false, 0}, {9, 0x0010, false, 4}, {4, 0x0011, false, 0},
        {4, 0x0010, false, 4}, {6, 0x0000, false, 6}, {9, 0x0200, false, 9},
    };
    for (const CursorCase& c : cases) {
        WalkerFixture f;
        f.set_ram(ram::screen_sub, static_cast<u8>(c.from));
        first_set_slot_after(f.m(), c.mask);
        EXPECT_EQ(f.sub(), c.to) << int(c.from) << " mask " << c.mask;
    }
}

}  // namespace
