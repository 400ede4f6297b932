// The inspector's decoding, checked against the walker's own writers and readers: records
// damaged one way or another are read as the firmware's reader reads them, journal entries and
// holdings written by the firmware come back as what happened.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/journal/event_journal.h"
#include "firmware/journal/walk_records.h"
#include "firmware/journal/walk_data.h"
#include "firmware/timing/bookkeeping.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/timing/time_base.h"
#include "inspect_fixture.h"
#include "program_run.h"
#include "tools/inspect/pack_names.h"
#include "tools/inspect/picture_sheet.h"
#include "tools/inspect/report_json.h"
#include "tools/inspect/report_text.h"
#include "tools/inspect/report_words.h"

namespace {

// Builds EEPROM images, lets `inspect_image` decode them into a `WalkerReport`, and compares the
// report and its JSON and text forms with bytes read straight from the image. Some images are the
// demo walker with bytes patched by hand; others come from a `Machine` on which firmware routines
// have run. `FirmwareWrites` keeps such a machine with a known clock and step counts, and
// `RouteFiveWalk` puts a walked image under it and adds names from the library. A report describes
// the image at the moment it is taken, so every change to the machine has to come before the call
// to `report()`.
u16 be16_of(const std::vector<u8>& image, u32 address) { return static_cast<u16>(image[address] << 8 | image[address + 1]); }

// ---- the demo walker and blank images ----

TEST(InspectDemoWalker, ReportsThePackAsItWasWritten) {
    std::vector<u8> image = demo_walker_image();
    WalkerReport report = inspect_image(image);
    EXPECT_EQ(report.signature.verdict, Formatting::ours);
    EXPECT_TRUE(report.identity.registered());
    EXPECT_TRUE(report.identity.companion_walks());
    EXPECT_EQ(report.owner.name, "ROBIN");
    EXPECT_EQ(report.owner.number, 0x2026);
    EXPECT_EQ(report.owner.serial, 0x53575031u);
    EXPECT_EQ(report.route.companion.id, be16_of(image, 0x8F00));
    EXPECT_EQ(report.route.companion.level, 5);
    EXPECT_EQ(report.route.label, "MEADOW LANE");
    // Creature records lie 16 bytes apart and begin with a big-endian id, so creature 2 is read at
    // 0x8F72. The ten item ids are packed two bytes each, the last one at 0x8F9E.
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(report.route.creatures[k].id, be16_of(image, 0x8F52 + 16 * k));
    for (u32 k = 0; k < 10; ++k) EXPECT_EQ(report.route.item_ids[k], be16_of(image, 0x8F8C + 2 * k));
    EXPECT_EQ(report.saved.watts, 100);
    // 2557 days of 86400 seconds, so the saved clock stands exactly at midnight; the journal tests
    // add a time of day to this same value.
    EXPECT_EQ(report.saved.clock_seconds, 220924800u);
    // Only an EEPROM image was given, so there is no live state to decode. The JSON test below
    // sees the same thing as a counter source of "eeprom" and a null `today_steps`.
    EXPECT_EQ(report.live.status, LiveState::Status::absent);
    EXPECT_TRUE(report.journal.empty());
    EXPECT_TRUE(report.caught.empty());
    EXPECT_TRUE(report.partners.empty());
    for (const RecordCheck& record : report.records) {
        // Both copies are checked, not just the one in use, because a bad secondary would go
        // unnoticed as long as the primary still sums right.
        EXPECT_TRUE(record.primary_valid && record.secondary_valid) << record.name;
        EXPECT_FALSE(record.copies_differ) << record.name;
    }
    EXPECT_TRUE(report.problems().empty());
}

TEST(InspectDemoWalker, JsonCarriesTheSameFacts) {
    // `parse` throws on malformed text, so this line also checks that the report is valid JSON
    // before any field is compared.
    nlohmann::json json = nlohmann::json::parse(json_report(inspect_image(demo_walker_image())));
    EXPECT_EQ(json["formatting"]["verdict"], "ours");
    EXPECT_EQ(json["blank"], false);
    EXPECT_EQ(json["registered"], true);
    EXPECT_EQ(json["owner"]["name"], "ROBIN");
    EXPECT_EQ(json["companion"]["id"], 0x0110);
    EXPECT_EQ(json["route"]["label"], "MEADOW LANE");
    EXPECT_EQ(json["route"]["item_ids"].size(), 10u);
    EXPECT_EQ(json["counters"]["source"], "eeprom");
    // Null, not 0: a count that the image cannot supply has to stay distinguishable from a day
    // without steps.
    EXPECT_TRUE(json["counters"]["today_steps"].is_null());
    EXPECT_EQ(json["counters"]["watts"], 100);
    EXPECT_EQ(json["daily_steps"].size(), 7u);
    EXPECT_EQ(json["journal"]["entries"].size(), 0u);
    EXPECT_EQ(json["records"].size(), 6u);
    // Position 4 is the status block and position 2 the display start-up record. Later tests index
    // the JSON by these positions, so a change in the order of records breaks them too.
    EXPECT_EQ(json["records"][4]["name"], "status block");
    EXPECT_EQ(json["records"][4]["used"], "primary");
    EXPECT_EQ(json["problems"].size(), 0u);
}

TEST(InspectSignature, FormattedBlankForeignOrNotChecked) {
    std::vector<u8> demo = demo_walker_image();
    std::vector<u8> foreign = demo;
    // The identity is the first eight bytes of the EEPROM, and a single flipped bit in it is
    // enough to turn the verdict from ours to foreign.
    foreign[3] ^= 0x01;
    std::vector<u8> blank(EEPROM_SIZE, 0xFF);
    std::vector<u8> blank_but_one = blank;
    // The changed byte lies far outside the identity, which stays erased. Blank therefore means
    // that the whole image reads 0xFF; an erased identity alone does not earn that verdict.
    blank_but_one[0x9000] = 0;
    // With no ROM to compare against, a written identity is left unjudged and raises no problem,
    // whereas a blank image can still be recognised from its own bytes.
    RomSignature no_rom;
    no_rom.source = "no ROM found";
    struct Case {
        const char* name;
        // A reference, so the vectors above have to outlive the table; the ROM signature beside it
        // is held by value because `open_rom_signature()` is called within the initialisers.
        const std::vector<u8>& image;
        RomSignature rom;
        Formatting verdict;
        bool problem;
    } cases[] = {
        {"demo", demo, open_rom_signature(), Formatting::ours, false},
        {"one identity byte changed", foreign, open_rom_signature(), Formatting::foreign, true},
        {"demo without a ROM", demo, no_rom, Formatting::not_checked, false},
        {"blank", blank, open_rom_signature(), Formatting::blank, false},
        {"blank without a ROM", blank, no_rom, Formatting::blank, false},
        {"erased identity, one byte elsewhere", blank_but_one, open_rom_signature(), Formatting::foreign, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkerReport report = inspect_image(c.image, c.rom);
        EXPECT_EQ(report.signature.verdict, c.verdict);
        EXPECT_EQ(report.has_problems(), c.problem);
        nlohmann::json json = nlohmann::json::parse(json_report(report));
        EXPECT_EQ(json["blank"], c.verdict == Formatting::blank);
        // The text form has to cope with each verdict, including a blank image in which every
        // field decodes from 0xFF bytes.
        EXPECT_FALSE(text_report(report).empty());
    }
}

// ---- redundant records, against the firmware's reader ----

constexpr RedundantRecord RECORDS[] = {HOURLY_RECORD, IDENTITY_IMAGE_RECORD, DISPLAY_SCRIPT_RECORD,
                                       IDENTITY_RECORD, STATUS_RECORD,       COMMIT_MARKER_RECORD};

// The first four kinds break one or both checksums. The last keeps both copies valid yet unequal,
// which separates the check for validity from the check for equality.
enum class Damage { primary_byte, secondary_byte, primary_checksum, both, both_valid_but_different };

void damage(std::vector<u8>& image, const RedundantRecord& r, Damage how) {
    // The checksum follows the data at `r.length`. In a one-byte record offset 1 would already be
    // the checksum, so the data byte at 0 is changed instead.
    u32 offset = r.length > 1 ? 1 : 0;
    // XOR with a nonzero value always changes the byte, and one changed byte always changes a sum
    // taken modulo 256, so the copy cannot pass by accident.
    auto flip = [&](u32 address) { image[address] ^= 0x5A; };
    switch (how) {
    case Damage::primary_byte: flip(r.primary + offset); break;
    case Damage::secondary_byte: flip(r.secondary + offset); break;
    case Damage::primary_checksum: flip(r.primary + r.length); break;
    case Damage::both:
        // The primary loses a data byte and the secondary its checksum, so the two copies fail in
        // different ways.
        flip(r.primary + offset);
        flip(r.secondary + r.length);
        break;
    case Damage::both_valid_but_different:  // a changed byte with its checksum corrected
        // The checksum is a plain byte sum, so adding 1 to both sides keeps it right even on
        // wrap-around: a data byte going from 0xFF to 0x00 changes the sum by -255, which is +1
        // modulo 256.
        image[r.secondary + offset] = static_cast<u8>(image[r.secondary + offset] + 1);
        image[r.secondary + r.length] = static_cast<u8>(image[r.secondary + r.length] + 1);
        break;
    }
}

TEST(InspectRecords, TheCopyUsedIsTheOneTheFirmwareReads) {
    struct Case {
        Damage how;
        bool primary_valid, secondary_valid;
        CopyUsed used;
    } cases[] = {
        {Damage::primary_byte, false, true, CopyUsed::secondary},
        {Damage::secondary_byte, true, false, CopyUsed::primary},
        {Damage::primary_checksum, false, true, CopyUsed::secondary},
        {Damage::both, false, false, CopyUsed::neither},
        {Damage::both_valid_but_different, true, true, CopyUsed::primary},
    };
    for (const RedundantRecord& record : RECORDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "record 0x" << std::hex << record.primary << " damage "
                                            << static_cast<int>(c.how));
            std::vector<u8> image = demo_walker_image();
            damage(image, record, c.how);
            WalkerReport report = inspect_image(image);
            const RecordCheck* check = nullptr;
            // The record is looked up by its primary address, so this test does not depend on the
            // order in which the report lists records.
            for (const RecordCheck& r : report.records)
                if (r.primary == record.primary) check = &r;
            // A fatal assertion, because the lines below dereference the pointer.
            ASSERT_NE(check, nullptr);
            EXPECT_EQ(check->primary_valid, c.primary_valid);
            EXPECT_EQ(check->secondary_valid, c.secondary_valid);
            EXPECT_EQ(check->used, c.used);
            EXPECT_EQ(check->copies_differ, c.how == Damage::both_valid_but_different);

            auto machine = machine_with_image(image);
            // The firmware's reader gets the same damaged image and loads the record into scratch
            // RAM. Comparing every byte also covers the case where neither copy is valid, in which
            // the report has to hold what the walker would end up with.
            read_redundant_record(*machine, record, ram::image_scratch);
            std::vector<u8> loaded(record.length);
            for (u16 i = 0; i < record.length; ++i) loaded[i] = ram_read(*machine, static_cast<u16>(ram::image_scratch + i));
            EXPECT_EQ(check->bytes, loaded) << "the firmware's reader loads other bytes";

            // One is counted for each invalid copy: a damaged primary gives 1 + 0 = 1 and damage
            // to both gives 2. Two valid but different copies give 0, so the difference is
            // reported in `copies_differ` without becoming a problem.
            int damaged = !c.primary_valid + !c.secondary_valid;
            EXPECT_EQ(report.damaged_copies(), damaged);
            EXPECT_EQ(report.has_problems(), damaged > 0);
        }
    }
}

TEST(InspectRecords, ADamagedStatusBlockLeavesCountersOfFFBytes) {
    std::vector<u8> image = demo_walker_image();
    damage(image, STATUS_RECORD, Damage::both);
    WalkerReport report = inspect_image(image);
    // With no valid copy the record's bytes read as 0xFF, and the two-byte watts field then
    // decodes as 0xFFFF instead of falling back to 0.
    EXPECT_EQ(report.saved.watts, 0xFFFF) << "what the walker would load";
    nlohmann::json json = nlohmann::json::parse(json_report(report));
    EXPECT_EQ(json["records"][4]["used"], "neither");
    // The message counts copies, not records: one record with both copies bad is reported as 2.
    EXPECT_EQ(json["problems"][0], "2 damaged record copies");
}

// A record whose two copies are erased is one the walker never wrote: a fresh walker has no
// hourly check, owner, display start-up or commit marker until a peer, a walk or the first
// hour writes them, and reads 0xFF bytes, as it would from an erased record. Only a copy that was written and no longer sums
// right is damage.
TEST(InspectRecords, NeverWrittenIsToldApartFromDamaged) {
    auto fresh = machine_with_image(std::vector<u8>(EEPROM_SIZE, 0xFF));
    cold_boot(*fresh);  // formats the blank walker as the program does
    std::vector<u8> without_display = demo_walker_image();
    // One byte more than the record's length, so that the checksum is erased along with the data;
    // both copies need this before the record counts as never written.
    std::fill_n(without_display.begin() + DISPLAY_SCRIPT_RECORD.primary, DISPLAY_SCRIPT_RECORD.length + 1, 0xFF);
    std::fill_n(without_display.begin() + DISPLAY_SCRIPT_RECORD.secondary, DISPLAY_SCRIPT_RECORD.length + 1, 0xFF);
    std::vector<u8> half_erased = demo_walker_image();
    // Only the secondary is erased here. The primary proves that the record was once written, so
    // the erased copy counts as one damaged copy.
    std::fill_n(half_erased.begin() + DISPLAY_SCRIPT_RECORD.secondary, DISPLAY_SCRIPT_RECORD.length + 1, 0xFF);
    struct Case {
        const char* name;
        std::vector<u8> image;
        std::vector<const char*> never_written;
        int damaged;
    } cases[] = {
        {"formatted by the walker", image_of(*fresh), {"hourly check", "owner", "display start-up", "commit marker"}, 0},
        {"registered without display settings", without_display, {"display start-up"}, 0},
        {"one copy erased", half_erased, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkerReport report = inspect_image(c.image);
        std::vector<const char*> never_written;
        for (const RecordCheck& r : report.records)
            if (r.never_written) never_written.push_back(r.name);
        // The names are turned into strings first, because comparing vectors of `const char*`
        // would compare addresses and not text.
        EXPECT_EQ(std::vector<std::string>(never_written.begin(), never_written.end()),
                  std::vector<std::string>(c.never_written.begin(), c.never_written.end()));
        EXPECT_EQ(report.damaged_copies(), c.damaged);
        EXPECT_EQ(report.has_problems(), c.damaged > 0) << joined(report.problems(), "; ");
        std::string text = text_report(report);
        // The two wordings are tested separately, so a record that was never written cannot pass
        // by being reported as damaged, or the other way round.
        EXPECT_EQ(text.find("DAMAGED") != std::string::npos, c.damaged > 0) << text;
        EXPECT_EQ(text.find("never written") != std::string::npos, !c.never_written.empty()) << text;
        nlohmann::json json = nlohmann::json::parse(json_report(report));
        // Record 2 is the display start-up record. It appears in each non-empty list of the table,
        // so here a non-empty list is the same as this record being never written.
        EXPECT_EQ(json["records"][2]["never_written"], c.never_written.size() > 0);
    }
    // The fresh walker has no owner and no route: the report says so instead of showing 0xFF ids.
    WalkerReport fresh_report = inspect_image(image_of(*fresh));
    std::string text = text_report(fresh_report);
    EXPECT_NE(text.find("none: the owner record was never written"), std::string::npos) << text;
    EXPECT_NE(text.find("none: no walk was ever sent"), std::string::npos) << text;
    EXPECT_EQ(nlohmann::json::parse(json_report(fresh_report))["route"]["sent"], false);
}

// ---- journal and holdings, written by the firmware ----

struct FirmwareWrites : ::testing::Test {
    // `m` below is bound to this object during construction, so `machine` has to stay declared
    // before it.
    std::unique_ptr<Machine> machine = machine_with_image(demo_walker_image());
    Machine& m = *machine;

    void SetUp() override {
        // The saved status is loaded before the single fields are set, so the firmware routines
        // start from the demo walker's state and the known clock and step values are written on
        // top of it.
        read_redundant_record(m, STATUS_RECORD, ram::status_block);
        write_be32(m, ram::clock_seconds, 220924800u + 3723);  // day 2557 01:02:03
        write_be32(m, ram::today_steps, 1234);
        write_be16(m, ram::event_steps, 56);
    }
    void append(u8 kind, u16 value, u8 variant) {
        // `journal_append` is handed the route through scratch RAM, so the block is copied afresh
        // for each entry and whatever an earlier call left there does not matter. This is how an
        // entry comes to carry the companion of the current route.
        eeprom_to_ram(m, walk_data::route_block, ram::image_scratch, walk_data::route_block_length);
        journal_append(m, ram::image_scratch, 0xF9AE, kind, 0, value, variant);
    }
    WalkerReport report() { return inspect_image(image_of(m)); }
    u16 route_item_id(u32 k) { return be16_of(image_of(m), 0x8F8C + 2 * k); }
};

TEST_F(FirmwareWrites, JournalEntriesComeBackOldestFirstAcrossTheRingsEnd) {
    // The ring has entries 0 to 22. Starting two before its end makes the four appends land in 21,
    // 22, 0 and 1 and leaves the next index at 2.
    device_write(m, ram::journal_next, 21);
    append(11, route_item_id(3), 0);  // entry 21
    append(13, 0, 2);                 // entry 22: route creature record 2 is the route's creature 1
    append(27, 0, 0);                 // entry 0
    write_be32(m, ram::today_steps, 5000);
    append(25, 0, 0);  // entry 1
    // An entry takes 136 bytes with its kind at byte 132, so this is address 0xD238. Setting the
    // kind alone is enough for entry 5 to be listed, and an unknown kind is shown by its number
    // instead of being dropped.
    m.eeprom[0xCF0C + 136 * 5 + 132] = 99;  // a kind no writer uses
    // (A walk start written after other entries, as no walk does, still comes first: see below.)

    WalkerReport r = report();
    // Reading oldest first from index 2 meets the used entries 5, 21, 22, 0 and 1. The walk start
    // in entry 1 is then moved to the front, which gives 1, 5, 21, 22, 0.
    ASSERT_EQ(r.saved.journal_next, 2);
    ASSERT_EQ(r.journal.size(), 5u);
    struct Expected {
        int index;
        u8 kind;
        const char* what;
    } expected[] = {{1, 25, "walk started"}, {5, 99, "unknown kind 99"}, {21, 11, "item found"},
                    {22, 13, "creature caught"}, {0, 27, "hourly entry"}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.journal[i].index, expected[i].index);
        EXPECT_EQ(r.journal[i].kind, expected[i].kind);
        EXPECT_EQ(r.journal[i].what, expected[i].what);
    }
    const JournalEntry& found = r.journal[2];
    EXPECT_EQ(found.value, route_item_id(3));
    // The entry stores an item id; the position on the route is found by matching that id against
    // the route's ten items.
    EXPECT_EQ(found.route_item, 3);
    EXPECT_EQ(found.clock_seconds, 220924800u + 3723);
    EXPECT_EQ(found.today_steps, 1234u);
    EXPECT_EQ(found.event_steps, 56);
    EXPECT_EQ(found.companion_id, r.route.companion.id);
    EXPECT_NE(text_report(r).find("day 2557 01:02:03  item found: route item 3"), std::string::npos);
    // The variant counts creatures from 1, so the 2 passed to `append` comes back as index 1, and
    // the id is taken from the route although the value passed was 0.
    EXPECT_EQ(r.journal[3].route_creature, 1);
    EXPECT_EQ(r.journal[3].creature_id, r.route.creatures[1].id);
    // The step count was raised before this entry was written, while the item entry above still
    // shows 1234: an entry keeps the count from the time it was written.
    EXPECT_EQ(r.journal[0].today_steps, 5000u);
}

TEST_F(FirmwareWrites, TheWalkStartStaysTheOldestEntryWhenTheRingComesRound) {
    append(25, 0, 0);  // entry 0, as a walk start leaves the journal
    for (int i = 0; i < 23; ++i) {
        // Item ids repeat after ten rounds, so a different step count in each round is what
        // identifies an entry and shows its age.
        write_be32(m, ram::today_steps, 100 + i);
        append(11, route_item_id(i % 10), 0);  // entries 1–22, then the writer steps over 0 to 1
    }
    WalkerReport r = report();
    ASSERT_EQ(r.saved.journal_next, 2);
    // One walk start and 23 items make 24 writes, but the last item replaces the first one in
    // entry 1, so 23 entries remain.
    ASSERT_EQ(r.journal.size(), 23u);
    EXPECT_EQ(r.journal.front().kind, 25);
    EXPECT_EQ(r.journal.front().index, 0);
    for (std::size_t i = 1; i < r.journal.size(); ++i) {
        EXPECT_EQ(r.journal[i].kind, 11);
        // The item with 100 steps was overwritten, so position 1 holds 101, from entry 2, and
        // position 22 holds 122, from entry 1.
        EXPECT_EQ(r.journal[i].today_steps, 100u + i) << "oldest first";
    }
    EXPECT_EQ(r.journal.back().index, 1);
}

TEST_F(FirmwareWrites, CaughtFoundReceivedAndSpecialHoldings) {
    // `catch_store` takes its choice from this screen variable: 3 stands for route creature 2,
    // counting from 1, and 4 for the special creature.
    device_write(m, ram::screen_sub, 3);
    catch_store(m);  // route creature 2 into caught slot 0
    device_write(m, ram::screen_sub, 4);
    catch_store(m);  // the special creature
    // With no event steps the find is route item 9, the fallback item that qualifies without any,
    // so the expected result is fixed.
    write_be16(m, ram::event_steps, 0);
    home_event_start(m, 1);  // route item 9 into found slot 0
    // Received items lie four bytes apart with a big-endian id first, so slot 2 begins at 0xCED0.
    // These bytes are patched directly, which is why no journal entry is expected for them.
    m.eeprom[0xCEC8 + 4 * 2] = static_cast<u8>(route_item_id(4) >> 8);
    m.eeprom[0xCEC8 + 4 * 2 + 1] = static_cast<u8>(route_item_id(4));
    m.eeprom[0xCEC8 + 4 * 5] = 0x77;  // an id the route doesn't have
    // Each day is a four-byte big-endian count, and byte 3 is its lowest: day 0 becomes 10 and day
    // 6 becomes 16.
    for (u32 day = 0; day < 7; ++day) m.eeprom[0xCEF0 + 4 * day + 3] = static_cast<u8>(10 + day);

    WalkerReport r = report();
    ASSERT_EQ(r.caught.size(), 1u);
    EXPECT_EQ(r.caught[0].first, 0);
    EXPECT_EQ(r.caught[0].second.route_index, 2);
    ASSERT_EQ(r.found.size(), 1u);
    EXPECT_EQ(r.found[0].route_index, 9);
    ASSERT_EQ(r.received.size(), 2u);
    EXPECT_EQ(r.received[0].slot, 2);
    EXPECT_EQ(r.received[0].route_index, 4);
    EXPECT_EQ(r.received[1].slot, 5);
    // An item that is not on the route is still listed with its slot; -1 takes the place of a
    // route position.
    EXPECT_EQ(r.received[1].route_index, -1);
    EXPECT_TRUE(r.specials.special_creature);
    // The special creature is kept apart from the caught slots, so `caught` above holds one
    // creature although `catch_store` ran twice.
    ASSERT_TRUE(r.specials.stored_creature.has_value());
    EXPECT_EQ(r.specials.stored_creature->id, be16_of(image_of(m), 0xBF08));
    EXPECT_EQ(r.daily_steps[0], 10u);
    EXPECT_EQ(r.daily_steps[6], 16u);
    std::vector<u8> kinds;
    for (const JournalEntry& e : r.journal) kinds.push_back(e.kind);
    // The order of the three firmware calls: the route creature, the special creature, then the
    // item from the home event.
    EXPECT_EQ(kinds, (std::vector<u8>{13, 14, 17}));
    EXPECT_EQ(r.journal[2].route_item, 9);
}

// ---- names from the content pack's library ----

// The demo walker back from a walk on route 5 with pal 7, having caught the route's creature 2
// and found its item 9.
struct RouteFiveWalk : FirmwareWrites {
    const PackRoute* route = built_pack().library.route(5);
    const PackPal* pal = built_pack().library.pal(7);

    void SetUp() override {
        // A fatal failure in `SetUp` keeps the test body from running, so the tests can use both
        // pointers without checking them again.
        ASSERT_TRUE(route && pal) << "the library holds route 5 and pal 7";
        std::vector<u8> walked = image_after_walk(demo_walker_image(), 5, 7);
        // The walked image has to be in the EEPROM before the base `SetUp` runs, because that
        // loads the status block from it; the other way round, RAM would keep the status from
        // before the walk.
        std::copy(walked.begin(), walked.end(), m.eeprom);
        FirmwareWrites::SetUp();
        device_write(m, ram::screen_sub, 3);
        catch_store(m);
        write_be16(m, ram::event_steps, 0);
        home_event_start(m, 1);
    }
    WalkerReport named_report() {
        WalkerReport r = report();
        // Names are added to a finished report in place. Decoding itself does not need the
        // library, so plain `report()` gives the same ids without names.
        name_from_library(r, built_pack().library, "library.txt");
        return r;
    }
    // Looks for a creature first and an item second, and returns an empty string for an unknown
    // id, which is also how the report marks an entry without a name.
    std::string name_of(u16 id) {
        const PackCreature* creature = built_pack().library.creature(id);
        if (creature) return creature->name;
        const PackItem* item = built_pack().library.item(id);
        return item ? item->name : "";
    }
};

TEST_F(RouteFiveWalk, EveryIdOfThePacksIsNamed) {
    WalkerReport r = named_report();
    EXPECT_EQ(r.route.number, 5);
    EXPECT_EQ(r.route.name, route->name);
    EXPECT_EQ(r.route.variant_name, route->variant);
    EXPECT_EQ(r.route.companion.id, pal->creature);
    EXPECT_EQ(r.route.companion.name, name_of(pal->creature));
    EXPECT_EQ(r.route.companion_pal, 7);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.route.creatures[k].name, name_of(route->creatures[k].id)) << k;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(r.route.item_names[k], name_of(route->items[k].id)) << k;
    ASSERT_EQ(r.caught.size(), 1u);
    EXPECT_EQ(r.caught[0].second.name, name_of(route->creatures[2].id));
    ASSERT_EQ(r.found.size(), 1u);
    EXPECT_EQ(r.found[0].name, name_of(route->items[9].id));
    // The journal is empty after the walk image is installed, so only the catch and the find made
    // in `SetUp` are here, in that order.
    ASSERT_EQ(r.journal.size(), 2u);
    EXPECT_EQ(r.journal[0].creature_name, name_of(route->creatures[2].id));
    EXPECT_EQ(r.journal[1].item_name, name_of(route->items[9].id));
    EXPECT_EQ(r.journal[1].companion_name, name_of(pal->creature));

    // In words: the name before the id.
    std::string text = text_report(r);
    // Built from the library's own data, so the expected text follows the pack when its names or
    // ids change.
    std::string pipkin_like = name_of(pal->creature) + " " + hex16(pal->creature);
    EXPECT_NE(text.find("Companion         " + pipkin_like), std::string::npos) << text;
    EXPECT_NE(text.find(route->name + " (route 5)"), std::string::npos) << text;
    EXPECT_NE(text.find("slot 0: " + name_of(route->items[9].id) + " " + hex16(route->items[9].id)), std::string::npos) << text;
    EXPECT_NE(text.find("creature caught: route creature 2 (" + name_of(route->creatures[2].id)), std::string::npos) << text;

    // In JSON: `name` beside each id, null for none.
    nlohmann::json json = nlohmann::json::parse(json_report(r));
    EXPECT_EQ(json["names_from"], "library.txt");
    EXPECT_EQ(json["route"]["name"], route->name);
    EXPECT_EQ(json["route"]["number"], 5);
    EXPECT_EQ(json["companion"]["name"], name_of(pal->creature));
    EXPECT_EQ(json["companion"]["pal"], 7);
    EXPECT_EQ(json["route"]["creatures"][0]["name"], name_of(route->creatures[0].id));
    EXPECT_EQ(json["route"]["items"][9]["name"], name_of(route->items[9].id));
    EXPECT_EQ(json["caught"][0]["name"], name_of(route->creatures[2].id));
    EXPECT_EQ(json["found_items"][0]["name"], name_of(route->items[9].id));
    EXPECT_EQ(json["journal"]["entries"][1]["item_name"], name_of(route->items[9].id));
}

TEST_F(RouteFiveWalk, IdsThePackDoesNotHoldStayBare) {
    // Only the high byte of the big-endian id is replaced, which takes the item off the route and
    // out of the library at once; the text further down therefore says that it is not on this
    // route.
    m.eeprom[0xCEBC] = 0x7E;  // found slot 0: an id no library item has
    m.eeprom[0x8F10] = 'Z';   // a label no route of the library has
    WalkerReport r = named_report();
    // The route is recognised by its label, so one changed character loses both number and name.
    // Number 0 stands for no match.
    EXPECT_EQ(r.route.number, 0);
    EXPECT_EQ(r.route.name, "");
    EXPECT_EQ(r.found[0].name, "");
    nlohmann::json json = nlohmann::json::parse(json_report(r));
    EXPECT_TRUE(json["route"]["name"].is_null());
    EXPECT_TRUE(json["found_items"][0]["name"].is_null());
    EXPECT_NE(text_report(r).find("slot 0: " + hex16(r.found[0].id) + " (not on this route)"), std::string::npos);
    // Without a library at all, nothing is named.
    nlohmann::json bare = nlohmann::json::parse(json_report(report()));
    EXPECT_TRUE(bare["names_from"].is_null());
    EXPECT_TRUE(bare["companion"]["name"].is_null());
}

TEST(InspectPartners, RecordsInUseNewestFirstAndTheLastVisit) {
    std::vector<u8> image = demo_walker_image();
    const u32 first = 0xDE24, length = 548;
    // Record 0: a partner met today (its owner record in bytes 8–47); record 3: one met on an
    // earlier day (the day change wrote 0xFF over those bytes; its other bytes are still there).
    image[first + 8] = 0x12;
    image[first + 9] = 0x34;
    // Within a partner record the big-endian owner number starts at byte 8 and the name, one byte
    // per character, at byte 12.
    for (u32 i = 0; i < 3; ++i) image[first + 12 + i] = static_cast<u8>("KAI"[i]);
    for (u32 i = 8; i < 48; ++i) image[first + 3 * length + i] = 0xFF;
    // The owner bytes of record 3 are erased, so this byte outside them is what shows that the
    // record is in use. It begins at 0xDE24 + 3 × 548 = 0xE490.
    image[first + 3 * length + 100] = 0x40;
    // The summary of the last partner: its steps that day, its companion and route.
    image[0xF6C0 + 3] = 200;
    // The low byte of the big-endian companion id, which reads as 0x0021; the route label starts
    // at the next byte.
    image[0xF6C0 + 15] = 0x21;
    for (u32 i = 0; i < 5; ++i) image[0xF6C0 + 16 + i] = static_cast<u8>("BROOK"[i]);
    WalkerReport report = inspect_image(image);
    ASSERT_EQ(report.partners.size(), 2u);
    EXPECT_EQ(report.partners[0].index, 0);
    EXPECT_TRUE(report.partners[0].met_today);
    EXPECT_EQ(report.partners[0].owner.name, "KAI");
    EXPECT_EQ(report.partners[0].owner.number, 0x1234);
    EXPECT_EQ(report.partners[1].index, 3);
    EXPECT_FALSE(report.partners[1].met_today);
    ASSERT_TRUE(report.last_visit.has_value());
    EXPECT_EQ(report.last_visit->today_steps, 200u);
    EXPECT_EQ(report.last_visit->companion_id, 0x0021);
    EXPECT_EQ(report.last_visit->route_label, "BROOK");
    EXPECT_NE(text_report(report).find("last partner: companion 0x0021 on \"BROOK\""), std::string::npos);
}

// A walker that never met another holds no visit, whatever else lies in those areas: the day
// change writes 0xFF over bytes 8–47 of all ten records, and a walk's data is staged through
// 0xD700–0xFFFF, which leaves picture bytes where a visitor's pictures and summary go.
TEST(InspectPartners, AWalkerThatNeverMetAnotherShowsNoVisit) {
    auto walker = machine_with_image(demo_walker_image());
    Machine& m = *walker;
    cold_boot(m);
    // The flag is set by hand, so `run_bookkeeping` carries out the day change without the clock
    // having to reach midnight.
    set_ram_bits(m, ram::clock_change_flags, CLOCK_CHANGE_DAY);
    run_bookkeeping(m);
    // Without this check the test could pass on a machine where no day change took place and the
    // partner records were never touched.
    ASSERT_EQ(m.eeprom[0xDE24 + 8], 0xFF) << "the day changed";
    std::vector<u8> staged = image_of(m);
    // The pattern fills 0xF400 to 0xF6FF and so runs over the visit summary at 0xF6C0, where
    // 0xF6C1 becomes 0x40. A nonzero summary therefore does not make a visit when no partner
    // record is in use.
    for (u32 i = 0; i < 0x300; ++i) staged[0xF400 + i] = static_cast<u8>(i % 7 == 0 ? 0xF0 : i % 5 == 0 ? 0x40 : 0);
    TemporaryFolder folder;
    std::vector<std::vector<u8>> sheets;
    for (const std::vector<u8>& image : {image_of(m), staged}) {
        WalkerReport report = inspect_image(image);
        EXPECT_TRUE(report.partners.empty());
        EXPECT_FALSE(report.last_visit.has_value());
        std::string text = text_report(report);
        EXPECT_EQ(text.find("last partner"), std::string::npos) << text;
        EXPECT_TRUE(nlohmann::json::parse(json_report(report))["last_visit"].is_null());
        std::string error;
        ASSERT_TRUE(write_picture_sheet(ImageView(image.data()), report, folder / "pictures.png", error)) << error;
        // Both rounds write to the same file name, so the sheet is read into memory before the
        // next round replaces it.
        sheets.push_back(read_file(folder / "pictures.png"));
    }
    // The two images differ only in the patterned bytes, so any difference between the sheets
    // would mean that those bytes had been drawn.
    EXPECT_EQ(sheets[0], sheets[1]) << "no visitor's tiles drawn from the leftover bytes";
}

}  // namespace
