// Hourly and daily bookkeeping, the walker reset and the event journal writer.
#include <gtest/gtest.h>

#include <algorithm>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/journal/event_journal.h"
#include "firmware/timing/bookkeeping.h"
#include "firmware/timing/time_base.h"
#include "timing_rig.h"

namespace {

constexpr u16 JOURNAL = 0xCF0C;
// Distance in bytes from one journal entry to the next. Byte 132 of an entry holds its kind, so
// the kind bytes lie at 0xCF90 + 136 * k (0xCF0C + 132 = 0xCF90).
constexpr u16 ENTRY = 136;

// EEPROM counters are stored high byte first, like the RAM ones read with read_be32.
u32 eeprom_be32(const Machine& m, u16 address) {
    return static_cast<u32>(m.eeprom[address] << 24 | m.eeprom[address + 1] << 16 | m.eeprom[address + 2] << 8 |
                            m.eeprom[address + 3]);
}

// Replaces the whole flag byte, so changes left pending by an earlier step are dropped.
void set_flags(Machine& m, u8 flags) { device_write(m, ram::clock_change_flags, flags); }

// Runs the same pending flags twice. While suspended, neither counter moves and the flags stay
// set; once the bit is cleared, the next run counts the minute and the hour and clears the flags,
// so the delayed work is done once.
TEST(RunBookkeeping, SuspendedKeepsTheFlagsForLater) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    set_flags(m, CLOCK_CHANGE_MINUTE | CLOCK_CHANGE_HOUR);
    set_ram_bits(m, ram::system_flags, SYSTEM_BOOKKEEPING_SUSPENDED);
    run_bookkeeping(m);
    EXPECT_EQ(read_be16(m, ram::minute_count), 0);
    EXPECT_EQ(read_be32(m, ram::hour_count), 0u);
    EXPECT_EQ(ram_read(m, ram::clock_change_flags), CLOCK_CHANGE_MINUTE | CLOCK_CHANGE_HOUR);
    clear_ram_bits(m, ram::system_flags, SYSTEM_BOOKKEEPING_SUSPENDED);
    run_bookkeeping(m);
    EXPECT_EQ(read_be16(m, ram::minute_count), 1);
    EXPECT_EQ(read_be32(m, ram::hour_count), 1u);
    EXPECT_EQ(ram_read(m, ram::clock_change_flags), 0);
}

TEST(RunBookkeeping, CountersStopAtTheirLimits) {
    struct Case {
        u16 minutes_before, minutes_after;
        u32 lifetime, hours_before, hours_after;
    };
    // The second case takes the last step up to each limit, 0xFFFF minutes and 9'999'999 hours. In
    // the third the hour count is only 5 but stays there, because the lifetime steps have reached
    // 9'999'999; the fourth holds the hour count at its own limit while the steps are low.
    for (Case c : {Case{0, 1, 0, 0, 1}, Case{0xFFFE, 0xFFFF, 9'999'998, 9'999'998, 9'999'999}, Case{0xFFFF, 0xFFFF, 9'999'999, 5, 5},
                   Case{7, 8, 5, 9'999'999, 9'999'999}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        write_be16(m, ram::minute_count, c.minutes_before);
        write_be32(m, ram::lifetime_steps, c.lifetime);
        write_be32(m, ram::hour_count, c.hours_before);
        device_write(m, ram::day_start_hour, 0x99);  // never a day change
        set_flags(m, CLOCK_CHANGE_MINUTE | CLOCK_CHANGE_HOUR);
        run_bookkeeping(m);
        EXPECT_EQ(read_be16(m, ram::minute_count), c.minutes_after);
        EXPECT_EQ(read_be32(m, ram::hour_count), c.hours_after);
    }
}

TEST(RunBookkeeping, HourSavesStatusAndRestartsEventSteps) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    write_be16(m, ram::event_steps, 321);
    write_be16(m, ram::watts, 77);
    // The shown hour, 4, differs from the day's start hour, 5, so only the hourly work runs and
    // the day count must stay 0.
    device_write(m, ram::day_start_hour, 0x05);
    device_write(m, ram::shown_hour, 0x04);
    set_flags(m, CLOCK_CHANGE_HOUR);
    run_bookkeeping(m);
    EXPECT_EQ(read_be16(m, ram::event_steps), 0);
    EXPECT_TRUE(ram_bit(m, ram::system_flags, SYSTEM_HOURLY_CHECK_DUE));
    EXPECT_TRUE(eeprom_record_valid(m, 0x0156, 24));
    // The saved status block carries the watts here; 77 fits in one byte, so checking this one is
    // enough.
    EXPECT_EQ(m.eeprom[0x0156 + 15], 77);
    EXPECT_EQ(read_be16(m, ram::day_count), 0) << "not the start of the day";
    EXPECT_EQ(m.eeprom[JOURNAL + 132], 0xFF) << "no companion: no journal entry";
}

TEST(RunBookkeeping, StartOfTheDayMovesTheHistory) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    // Slot d starts with the value d + 1, so slots 0 to 6 hold 1 to 7. After the move slot d must
    // hold d, today's 12345 steps take slot 0, and the old 7 drops off the end.
    for (u16 day = 0; day < 7; ++day)
        for (u16 b = 0; b < 4; ++b) m.eeprom[0xCEF0 + 4 * day + b] = static_cast<u8>(b == 3 ? day + 1 : 0);
    for (u32 a = 0xDE24; a <= 0xF38B; ++a) m.eeprom[a] = 0;  // partner records
    write_be32(m, ram::today_steps, 12345);
    write_be16(m, ram::day_count, 41);
    device_write(m, ram::day_start_hour, 0x06);
    // The shown hour equals the start hour, which makes this hour change a day change as well,
    // although only the hour flag is set.
    device_write(m, ram::shown_hour, 0x06);
    set_flags(m, CLOCK_CHANGE_HOUR);
    run_bookkeeping(m);
    EXPECT_EQ(read_be32(m, ram::hour_count), 1u) << "the hourly work comes first";
    EXPECT_EQ(read_be16(m, ram::day_count), 42);
    EXPECT_EQ(read_be32(m, ram::today_steps), 0u);
    EXPECT_EQ(eeprom_be32(m, 0xCEF0), 12345u);
    for (u16 day = 1; day < 7; ++day) EXPECT_EQ(eeprom_be32(m, static_cast<u16>(0xCEF0 + 4 * day)), day) << day;
    EXPECT_EQ(m.eeprom[0x0156 + 13], 42) << "the day count was saved";
    // The ten records lie 548 bytes apart and were zeroed above, so any 0xFF was written by the
    // daily work. It must fill bytes 8 to 47 of each record; bytes 7 and 48 are the neighbours
    // that show it stays within those 40.
    for (u16 k = 0; k < 10; ++k) {
        u16 record = static_cast<u16>(0xDE24 + 548 * k);
        EXPECT_EQ(m.eeprom[record + 7], 0x00);
        EXPECT_EQ(m.eeprom[record + 8], 0xFF);
        EXPECT_EQ(m.eeprom[record + 47], 0xFF);
        EXPECT_EQ(m.eeprom[record + 48], 0x00);
    }
    EXPECT_EQ(ram_read(m, ram::clock_change_flags), 0);
}

TEST(RunBookkeeping, DayCountStopsAt9999) {
    // With only the day flag set, 9998 takes its last step to 9999, and 9999 stays there.
    for (u16 before : {9998, 9999}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        write_be16(m, ram::day_count, before);
        set_flags(m, CLOCK_CHANGE_DAY);
        run_bookkeeping(m);
        EXPECT_EQ(read_be16(m, ram::day_count), 9999);
    }
}

TEST(RunBookkeeping, JournalsTheHourWhileACompanionWalks) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    // Each route byte holds its own offset, so the 0 and 1 expected in entry bytes 10 and 11 show
    // that they come from route bytes 0 and 1.
    for (u16 i = 0; i < 190; ++i) m.eeprom[0x8F00 + i] = static_cast<u8>(i);
    set_ram_bits(m, ram::activity_flags, ACTIVITY_COMPANION_WALKS);
    write_be32(m, ram::clock_seconds, 0x01020304);
    m.eeprom[JOURNAL + 132] = 0;  // entry 0 is free
    device_write(m, ram::day_start_hour, 0x99);
    set_flags(m, CLOCK_CHANGE_HOUR);
    run_bookkeeping(m);
    EXPECT_EQ(m.eeprom[JOURNAL + 132], journal_kind::hourly);
    EXPECT_EQ(eeprom_be32(m, JOURNAL), 0x01020304u);
    EXPECT_EQ(m.eeprom[JOURNAL + 10], 0);
    EXPECT_EQ(m.eeprom[JOURNAL + 11], 1);
    EXPECT_EQ(ram_read(m, ram::journal_next), 1);
    // 0xFA36 is 0xF8F0 + 190 + 136: the end of a 190-byte route block with a 136-byte entry buffer
    // right after it.
    EXPECT_EQ(read_be16(m, ram::transfer_end), 0xFA36);

    set_flags(m, CLOCK_CHANGE_HOUR);  // entry 1 still holds 0xFF: the hour is not journalled
    run_bookkeeping(m);
    EXPECT_EQ(m.eeprom[JOURNAL + ENTRY + 132], 0xFF);
    EXPECT_EQ(ram_read(m, ram::journal_next), 1);
}

// Starts from non-zero counters, set flags and a full settings byte, so each value checked after
// the reset has to be written by it and can't pass by being zero from the start.
TEST(ResetWalker, FullResetEmptiesEverything) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    write_be32(m, ram::lifetime_steps, 5000);
    write_be32(m, ram::hour_count, 30);
    write_be16(m, ram::day_count, 3);
    write_be16(m, ram::watts, 100);
    device_write(m, ram::settings_byte, 0xFF);
    set_ram_bits(m, ram::activity_flags, ACTIVITY_REGISTERED | ACTIVITY_COMPANION_WALKS);
    reset_walker(m, true, true);
    EXPECT_EQ(read_be32(m, ram::lifetime_steps), 0u);
    EXPECT_EQ(read_be32(m, ram::hour_count), 0u);
    EXPECT_EQ(read_be16(m, ram::day_count), 0);
    EXPECT_EQ(read_be16(m, ram::watts), 0);
    EXPECT_EQ(ram_read(m, ram::settings_byte), 0xA4);
    EXPECT_FALSE(ram_bit(m, ram::activity_flags, ACTIVITY_REGISTERED | ACTIVITY_COMPANION_WALKS));
    u32 seconds = read_be32(m, ram::clock_seconds);
    // The stored seconds are turned back into a time of day; the OR of hour, minute and second is
    // 0 only when all three are 0.
    set_clock(m, seconds);
    EXPECT_EQ(m.clock_hour | m.clock_minute | m.clock_second, 0) << "the fresh clock reads 00:00:00";
    EXPECT_TRUE(eeprom_record_valid(m, 0x0156, 24));
    EXPECT_TRUE(eeprom_record_valid(m, 0x0256, 24));
    EXPECT_TRUE(eeprom_record_valid(m, 0x00ED, 104));
    EXPECT_EQ(m.eeprom[0x00ED + 0x5F], 0x02);
    // These are the first and last bytes of three cleared ranges, 0xCE80–0xDBCB, 0xB800–0xBEC7 and
    // 0xDE24–0xF38B. The next loop checks bytes just outside them, which must still be 0xFF. The
    // first range ends with the journal: 0xCF0C + 24 * 136 - 1 = 0xDBCB.
    for (u32 a : {0xCE80u, 0xDBCBu, 0xB800u, 0xBEC7u, 0xDE24u, 0xF38Bu}) EXPECT_EQ(m.eeprom[a], 0) << std::hex << a;
    for (u32 a : {0xCE7Fu, 0xDBCCu, 0xB7FFu, 0xBEC8u, 0xF38Cu}) EXPECT_EQ(m.eeprom[a], 0xFF) << std::hex << a;
}

TEST(ResetWalker, PartialResetKeepsTheLongCounters) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    write_be32(m, ram::lifetime_steps, 5000);
    write_be32(m, ram::hour_count, 30);
    write_be32(m, ram::clock_seconds, 777);
    write_be16(m, ram::day_count, 3);
    write_be16(m, ram::watts, 100);
    write_be32(m, ram::today_steps, 900);
    device_write(m, ram::journal_next, 9);
    // Both copies get the same recognisable bytes and a valid checksum, so a byte that still reads
    // 0x44 afterwards was kept, and one that reads 0 was cleared.
    std::vector<u8> identity(104, 0x44);
    write_eeprom_record(m, 0x00ED, identity);
    write_eeprom_record(m, 0x01ED, identity);
    reset_walker(m, false, false);
    EXPECT_EQ(read_be32(m, ram::lifetime_steps), 5000u);
    EXPECT_EQ(read_be32(m, ram::hour_count), 30u);
    EXPECT_EQ(read_be32(m, ram::clock_seconds), 777u);
    EXPECT_EQ(read_be16(m, ram::day_count), 3);
    EXPECT_EQ(read_be16(m, ram::watts), 0);
    EXPECT_EQ(read_be32(m, ram::today_steps), 0u);
    EXPECT_EQ(ram_read(m, ram::journal_next), 0);
    EXPECT_EQ(m.eeprom[0x00ED + 0x38], 0x44) << "flag bytes kept without clear_holdings";
    EXPECT_EQ(m.eeprom[0x00ED + 0x00], 0x00);
    EXPECT_EQ(m.eeprom[0x00ED + 0x64], 0x44) << "bytes +0x64–0x67 only change in a full reset";
    // The cleared range starts at 0xCE8C here, not at 0xCE80 as in the full reset, so 0xCE8B keeps
    // its 0xFF.
    EXPECT_EQ(m.eeprom[0xCE8C], 0);
    EXPECT_EQ(m.eeprom[0xCEEF], 0);
    EXPECT_EQ(m.eeprom[0xCE8B], 0xFF);
    // Zeroing the kind byte is what frees an entry: the hourly writer accepts a 0 there, while the
    // rest of the entry may keep its old contents.
    for (u16 k = 0; k < 24; ++k) EXPECT_EQ(m.eeprom[0xCF90 + 136 * k], 0) << k;
    EXPECT_EQ(m.eeprom[0xCF91], 0xFF) << "only the kind bytes of the journal";
    EXPECT_EQ(m.eeprom[0xCF0B], 0);
    EXPECT_EQ(m.eeprom[0xB800], 0xFF) << "special holdings kept";
    EXPECT_EQ(m.eeprom[0xDE24], 0);
}

// A route block in RAM at 0xF8F0 with recognisable bytes, the entry buffer after it.
constexpr u16 ROUTE = 0xF8F0;
// Right behind the 190 route bytes: 0xF8F0 + 190 = 0xF9AE.
constexpr u16 BUFFER = 0xF9AE;

// Gives each source its own pattern, so a byte in a written entry can be traced to where it came
// from. Route byte i holds 0x80 + i, wrapping to 0 at i = 128; a 0xBB in an entry is a buffer byte
// that journal_append left alone. All 24 kind bytes are zeroed so that no entry is occupied. Call
// it before a test plants EEPROM bytes of its own.
void prepare_journal(Machine& m, u8 next) {
    for (u16 i = 0; i < 190; ++i) device_write(m, static_cast<u16>(ROUTE + i), static_cast<u8>(0x80 + i));
    for (u16 i = 0; i < 136; ++i) device_write(m, static_cast<u16>(BUFFER + i), 0xBB);
    device_write(m, ram::journal_next, next);
    write_be16(m, ram::event_steps, 0x0102);
    write_be32(m, ram::today_steps, 0x00030405);
    write_be32(m, ram::clock_seconds, 0x0A0B0C0D);
    for (u16 k = 0; k < 24; ++k) m.eeprom[0xCF90 + 136 * k] = 0;
}

TEST(JournalAppend, WritesAtTheNextEntryAndWraps) {
    struct Case {
        u8 next;
        u16 written_at;
        u8 next_after;
    };
    // The index runs from 0 to 22 and then back to 0, although 24 entries are laid out. Entry 22
    // starts at 0xCF0C + 22 * 136 = 0xDABC.
    for (Case c : {Case{0, JOURNAL, 1}, Case{22, 0xDABC, 0}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        prepare_journal(m, c.next);
        journal_append(m, ROUTE, BUFFER, 13, 0, 0xBEEF, 0);
        EXPECT_EQ(m.eeprom[c.written_at + 132], 13);
        EXPECT_EQ(ram_read(m, ram::journal_next), c.next_after);
        EXPECT_TRUE(eeprom_record_valid(m, 0x0156, 24)) << "the status block was saved";
    }
}

TEST(JournalAppend, ADamagedIndexStaysOnTheRing) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    prepare_journal(m, 255);
    std::fill(m.eeprom + 0x0280, m.eeprom + 0xCF0C, 0x5A);  // pictures and texts below the journal
    journal_append(m, ROUTE, BUFFER, 13, 0, 0xBEEF, 0);
    // An index of 255 used as it stands would give 0xCF0C + 136 * 255, which wraps in 16 bits to
    // 0x5684, in the middle of the filled area. Reduced modulo 23 it is 2, so entry 2 is written
    // and the index moves on to 3.
    EXPECT_TRUE(std::all_of(m.eeprom + 0x0280, m.eeprom + 0xCF0C, [](u8 byte) { return byte == 0x5A; }))
        << "nothing written outside the journal";
    EXPECT_EQ(m.eeprom[JOURNAL + 136 * (255 % 23) + 132], 13);
    EXPECT_EQ(ram_read(m, ram::journal_next), 255 % 23 + 1);
}

// Follows each source into the entry: route bytes 0–1 go to 10–11, 16–37 to 32–53 and 40–81 to
// 76–117, while 39 and 38 go to 118 and 119 in swapped order. The sixth argument lands in 14–15,
// the event steps in 120–121 and today's steps in 124–127, all high byte first.
TEST(JournalAppend, FillsTheEntryFromRouteCountersAndClock) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    prepare_journal(m, 0);
    journal_append(m, ROUTE, BUFFER, 13, 0, 0xBEEF, 0);
    const u8* e = m.eeprom + JOURNAL;
    EXPECT_EQ(eeprom_be32(m, JOURNAL), 0x0A0B0C0Du);
    EXPECT_EQ(e[10], 0x80);
    EXPECT_EQ(e[11], 0x81);
    EXPECT_EQ(e[14], 0xBE);
    EXPECT_EQ(e[15], 0xEF);
    EXPECT_EQ(e[32], 0x80 + 16);
    EXPECT_EQ(e[53], 0x80 + 37);
    EXPECT_EQ(e[76], 0x80 + 40);
    EXPECT_EQ(e[117], 0x80 + 81);
    EXPECT_EQ(e[118], 0x80 + 39);
    EXPECT_EQ(e[119], 0x80 + 38);
    EXPECT_EQ(e[120], 0x01);
    EXPECT_EQ(e[121], 0x02);
    EXPECT_EQ(eeprom_be32(m, JOURNAL + 124), 0x00030405u);
    // Two route bytes are packed into one: the low seven bits of byte 13, and bit 1 of byte 14
    // moved up to bit 7. With 0x8D and 0x8E that is 0x0D | 0x80 = 0x8D.
    EXPECT_EQ(e[133], ((0x80 + 13) & 0x7F) | (((0x80 + 14) & 2) << 6));
    for (u16 o : {4, 12, 16, 54, 122, 128, 134, 135}) EXPECT_EQ(e[o], 0) << "kind 13 starts from an empty buffer: " << o;
}

TEST(JournalAppend, LowKindsKeepTheCallersBuffer) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    prepare_journal(m, 0);
    journal_append(m, ROUTE, BUFFER, 5, 0, 0, 0);
    const u8* e = m.eeprom + JOURNAL;
    // The offsets are the ends of the ranges that kind 5 leaves as the caller filled them: 4–9,
    // 12–13, 16–31, 54–75, 122–123, 128–131 and 134–135. A caller must therefore set these bytes
    // before it appends such an entry.
    for (u16 o : {4, 9, 12, 13, 16, 31, 54, 75, 122, 123, 128, 131, 134, 135}) EXPECT_EQ(e[o], 0xBB) << o;
}

// With the flag argument at 1, entry bytes 76–117 come from the 42 EEPROM bytes at 0xBF50 and byte
// 118 from 0xBF06, in place of route bytes 40–81 and 39. The planted values 1 to 42 show that both
// ends of the block are copied.
TEST(JournalAppend, FlagTakesTheSpecialBytesFromTheEeprom) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    prepare_journal(m, 0);
    for (u16 i = 0; i < 42; ++i) m.eeprom[0xBF50 + i] = static_cast<u8>(i + 1);
    m.eeprom[0xBF06] = 0x66;
    journal_append(m, ROUTE, BUFFER, 14, 1, 0, 0);
    EXPECT_EQ(m.eeprom[JOURNAL + 76], 1);
    EXPECT_EQ(m.eeprom[JOURNAL + 117], 42);
    EXPECT_EQ(m.eeprom[JOURNAL + 118], 0x66);
}

TEST(JournalAppend, VariantsNameTheCreature) {
    struct Case {
        u8 kind, variant;
        u8 id0, id1, byte134;
    };
    const u16 r2 = 0x42 + 16 * 2;
    // Variant 2 reads the route's 16-byte slot at 0x42 + 32 = 98: the id bytes are 0x80 + 98 =
    // 0xE2 and 0xE3, and byte 134 is slot byte 13, 0xEF, without its top bit, 0x6F. Variant 4
    // takes the id from the EEPROM instead, at 0xBA44 for kind 14 and at 0xBF08 for kind 15.
    for (Case c : {Case{13, 2, static_cast<u8>(0x80 + r2), static_cast<u8>(0x81 + r2), static_cast<u8>((0x80 + r2 + 13) & 0x7F)},
                   Case{14, 4, 0xA1, 0xA2, 0x0D}, Case{15, 4, 0xB1, 0xB2, 0x0D}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        prepare_journal(m, 0);
        m.eeprom[0xBA44] = 0xA1, m.eeprom[0xBA45] = 0xA2;
        m.eeprom[0xBF08] = 0xB1, m.eeprom[0xBF09] = 0xB2;
        m.eeprom[0xBF0D] = 0x8D;
        journal_append(m, ROUTE, BUFFER, c.kind, 0, 0, c.variant);
        EXPECT_EQ(m.eeprom[JOURNAL + 12], c.id0) << int(c.kind);
        EXPECT_EQ(m.eeprom[JOURNAL + 13], c.id1);
        EXPECT_EQ(m.eeprom[JOURNAL + 134], c.byte134);
    }
}

TEST(JournalAppend, WalkStartSurvivesAndHourlyNeverOverwrites) {
    struct Case {
        u8 kind_there;
        u8 kind;
        u8 written_entry;  // 0xFF: nothing written
        u8 next_after;
    };
    // The index starts at 3. An entry of kind 25 is stepped over, so kind 13 goes to entry 4 and
    // the index becomes 5. Kind 27 is written only where the kind byte is 0; otherwise it is
    // dropped and the index stays. Kind 11 simply overwrites an old 13.
    for (Case c : {Case{25, 13, 4, 5}, Case{25, 27, 0xFF, 3}, Case{13, 27, 0xFF, 3}, Case{13, 11, 3, 4}, Case{0, 27, 3, 4}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        prepare_journal(m, 3);
        m.eeprom[0xCF90 + 136 * 3] = c.kind_there;
        journal_append(m, ROUTE, BUFFER, c.kind, 0, 0, 0);
        if (c.written_entry == 0xFF) {
            EXPECT_EQ(m.eeprom[0xCF90 + 136 * 3], c.kind_there);
            // Entry 4 was free, so a 0 here shows that a dropped kind 27 does not move on to the
            // next entry.
            EXPECT_EQ(m.eeprom[0xCF90 + 136 * 4], 0);
        } else {
            EXPECT_EQ(m.eeprom[0xCF90 + 136 * c.written_entry], c.kind);
        }
        EXPECT_EQ(ram_read(m, ram::journal_next), c.next_after) << int(c.kind_there) << "/" << int(c.kind);
    }
}

}  // namespace
