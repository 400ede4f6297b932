// The demo walker and our content pack, decoded back from build/demo-walker.bin: the map's
// areas, the sounds, the message lines, the route and the walker's own records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/timing/melody_player.h"
#include "firmware/ui/screen_sounds.h"
#include "support/test_machine.h"
#include "tools/packgen/pack_map.h"

namespace {

const std::vector<u8>& demo_walker() {
    static const std::vector<u8> image = [] {
        std::vector<u8> bytes(EEPROM_SIZE + 1, 0);
        std::ifstream in(build_path("demo-walker.bin"), std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return bytes;
    }();
    return image;
}

std::unique_ptr<Machine> machine_with_demo_walker() {
    auto machine = make_test_machine();
    std::memcpy(machine->eeprom, demo_walker().data(), EEPROM_SIZE);
    return machine;
}

u16 le16(const std::vector<u8>& image, u32 address) { return static_cast<u16>(image[address] | image[address + 1] << 8); }
u16 be16(const std::vector<u8>& image, u32 address) { return static_cast<u16>(image[address] << 8 | image[address + 1]); }

bool all_zero(const std::vector<u8>& image, u32 address, u32 size) {
    for (u32 i = 0; i < size; ++i) {
        if (image[address + i] != 0) return false;
    }
    return true;
}

const PackArea* area_holding(const char* content) {
    for (const PackArea& area : PACK_AREAS) {
        if (area.kind != AreaKind::shared && std::string(area.content) == content) return &area;
    }
    return nullptr;
}

class DemoWalker : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demo_walker().size(), EEPROM_SIZE) << "build/demo-walker.bin is not 65536 bytes"; }
    const std::vector<u8>& image = demo_walker();
};

// ---- the map ----

// The design's regions: the walker's records, pictures/texts/sounds, the route (committed from
// the staging area), the special records and pictures, the visit record.
struct Region {
    u32 first, last;
};
constexpr Region REGIONS[] = {{0x0000, 0x027F}, {0x0280, 0x8EFF}, {0x8F00, 0xB7FF}, {0xBF00, 0xCBFF}, {0xCC00, 0xCE7F}};

TEST_F(DemoWalker, EveryAreaIsFilledAndLiesInItsRegion) {
    for (const PackArea& area : PACK_AREAS) {
        SCOPED_TRACE(area.content);
        u32 end = u32{area.address} + area.size;
        ASSERT_LE(end, EEPROM_SIZE);
        bool inside = false;
        for (const Region& region : REGIONS) inside |= area.address >= region.first && end - 1 <= region.last;
        EXPECT_TRUE(inside) << std::hex << area.address;
        if (area.kind != AreaKind::shared) {
            EXPECT_FALSE(all_zero(image, area.address, area.size)) << std::hex << area.address;
        }
    }
}

TEST_F(DemoWalker, AreasDoNotOverlapExceptWhereTheyShareBytes) {
    std::vector<const PackArea*> owner(EEPROM_SIZE, nullptr);
    for (const PackArea& area : PACK_AREAS) {
        if (area.kind == AreaKind::shared) {
            const PackArea* outer = area_holding(area.content);
            ASSERT_NE(outer, nullptr) << std::hex << area.address;
            EXPECT_GE(area.address, outer->address);
            EXPECT_LE(area.address + area.size, outer->address + outer->size) << std::hex << area.address;
            continue;
        }
        for (u32 a = area.address; a < u32{area.address} + area.size; ++a) {
            ASSERT_EQ(owner[a], nullptr) << std::hex << "0x" << a << " is in the areas at 0x" << owner[a]->address
                                         << " and 0x" << area.address;
            owner[a] = &area;
        }
    }
}

TEST_F(DemoWalker, TheScreensSharedPicturesLieWhereTheyLook) {
    // The profile, backpack and settings titles are menu titles 3, 4 and 5; home event 7 reads
    // route creature 2's sprite and name as the new pal's.
    const PackArea* titles = area_holding("title.seek title.dig title.connect title.card title.bag title.settings");
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->address + 3 * 320, 0x0CD0);
    EXPECT_EQ(titles->address + 5 * 320, 0x0F50);
    EXPECT_EQ(area_holding("creature_walk.0 creature_walk.1 creature_walk.2")->address + 2 * 384, 0x9D7E);
    EXPECT_EQ(area_holding("creature_name.0 creature_name.1 creature_name.2")->address + 2 * 320, 0xA77E);
}

// ---- sounds ----

TEST_F(DemoWalker, EverySoundEntryPassesThePlayersChecks) {
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        u32 entry = SOUND_TABLE + 4 * n;
        u32 start = SOUND_DATA + le16(image, entry);
        u8 length = image[entry + 2];
        ASSERT_LE(length, SOUND_LENGTH_LIMIT);
        ASSERT_GE(length, 2);
        ASSERT_LE(start + length, 0x8F00u) << "sound data runs into the route block";
        u8 sum = 0;
        for (u32 i = 0; i < 2u * (length / 2); ++i) sum = static_cast<u8>(sum + image[start + i]);
        EXPECT_EQ(sum, image[entry + 3]);
        EXPECT_EQ(image[start + (length & 0xFE) - 1] & 0x7E, 0x7E) << "the last record is no end record";

        auto machine = machine_with_demo_walker();
        device_write(*machine, ram::sound_level, 2);
        play_sound(*machine, static_cast<u8>(n));
        EXPECT_EQ(read_be16(*machine, ram::sound_ptr), ram::sound_buffer);
    }
}

// Every note is one of the ROM's notes (codes 0x00–0x29) and every sound plays to its end
// within audible pitches.
TEST_F(DemoWalker, EverySoundPlaysToItsEndOnTheRomsNotes) {
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        u32 start = SOUND_DATA + le16(image, SOUND_TABLE + 4 * n);
        u8 length = image[SOUND_TABLE + 4 * n + 2];
        for (u32 i = 0; i + 1 < length; i += 2) {
            u8 code = image[start + i + 1] & 0x7F;
            bool control = code == SOUND_CODE_TEMPO || code == SOUND_CODE_REST || code == SOUND_CODE_END;
            EXPECT_TRUE(control || code <= 0x29) << "record " << i / 2 << " has code " << int(code);
        }

        auto machine = machine_with_demo_walker();
        device_write(*machine, ram::sound_level, 2);
        machine->sound_enabled = 1;
        play_sound(*machine, static_cast<u8>(n));
        std::set<u32> pitches;
        int steps = 0;
        for (; steps < 2'000'000 && read_be16(*machine, ram::sound_ptr) != 0; ++steps) {
            melody_step(*machine);
            if (machine->tone_sent_frequency != 0) pitches.insert(machine->tone_sent_frequency);
        }
        EXPECT_EQ(read_be16(*machine, ram::sound_ptr), 0) << "the sound never ends";
        ASSERT_FALSE(pitches.empty());
        EXPECT_GE(*pitches.begin(), 128u);
        EXPECT_LE(*pitches.rbegin(), 1500u);
    }
}

// ---- texts and the route ----

TEST_F(DemoWalker, EveryMessageLineHasText) {
    for (int n = 0; n < 68; ++n) {
        u32 line = 0x2530 + 384 * n;
        EXPECT_FALSE(all_zero(image, line, 384)) << "message line " << n << " is blank";
        // The screens draw the frame: rows 0 and 15 and the edge columns stay clear.
        for (u32 column = 0; column < 96; ++column) {
            EXPECT_EQ(image[line + 2 * column] & 0x01, 0) << "line " << n << " column " << column;
            EXPECT_EQ(image[line + 192 + 2 * column] & 0x80, 0) << "line " << n << " column " << column;
        }
    }
}

TEST_F(DemoWalker, RouteItemIdsAreDistinctAndNonZero) {
    std::set<u16> ids;
    for (int i = 0; i < 10; ++i) {
        u16 id = be16(image, 0x8F8C + 2 * i);
        EXPECT_NE(id, 0) << "item " << i;
        EXPECT_TRUE(ids.insert(id).second) << "item " << i << " repeats id " << id;
    }
    for (int c = 0; c < 3; ++c) EXPECT_NE(be16(image, 0x8F52 + 16 * c), 0) << "creature " << c;
    // The last item is the one found when no other is: it must always qualify.
    EXPECT_EQ(le16(image, 0x8FA0 + 2 * 9), 0);
    EXPECT_EQ(image[0x8FB4 + 9], 100);
}

TEST_F(DemoWalker, SpecialPalsStoredCornerIsBlank) {
    // A caught special pal keeps only 368 of its 384 picture bytes: the last 16 (the second
    // frame's bottom-right 8×8) must not matter.
    EXPECT_TRUE(all_zero(image, 0xBF7C + 384 - 16, 16));
    EXPECT_NE(be16(image, 0xBF48), 0) << "the special gift needs an item id to count as held";
}

TEST_F(DemoWalker, DigSpotsKeepToTheirTopStrip) {
    // The found and watts screens write their name line at row 32, over the spots' lower strip
    // (rows 8-15 of each 16×16 spot drawn at row 24): art there would be cut to specks. Each
    // picture is two strips of 32 bytes; the lower strip must be blank, the upper one not.
    const PackArea* spots = area_holding("dig_spots");
    ASSERT_NE(spots, nullptr);
    for (u32 frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        u32 picture = spots->address + 64 * frame;
        EXPECT_FALSE(all_zero(image, picture, 32));
        EXPECT_TRUE(all_zero(image, picture + 32, 32));
    }
}

// ---- the walker's own records ----

TEST_F(DemoWalker, CarriesTheSignatureOfOurRom) {
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(image[i], open_rom_window()[0xBF98 - ROM_WINDOW_START + i]) << i;
}

TEST_F(DemoWalker, RedundantRecordsPassTheirChecksumsAndNeedNoRepair) {
    const RedundantRecord records[] = {HOURLY_RECORD, IDENTITY_IMAGE_RECORD, DISPLAY_SCRIPT_RECORD, IDENTITY_RECORD,
                                       STATUS_RECORD, COMMIT_MARKER_RECORD};
    for (const RedundantRecord& record : records) {
        SCOPED_TRACE(record.primary);
        for (u16 copy : {record.primary, record.secondary}) {
            u8 sum = 1;
            for (u16 i = 0; i < record.length; ++i) sum = static_cast<u8>(sum + image[copy + i]);
            EXPECT_EQ(image[copy + record.length], sum);
        }
        EXPECT_EQ(0, std::memcmp(&image[record.primary], &image[record.secondary], record.length + 1u));

        auto machine = machine_with_demo_walker();
        read_redundant_record(*machine, record, 0xF8F0);
        EXPECT_EQ(0, std::memcmp(machine->eeprom, image.data(), EEPROM_SIZE)) << "the read repaired something";
        EXPECT_EQ(0, std::memcmp(&machine->ram[0xF8F0 - RAM_START], &image[record.primary], record.length));
    }
}

TEST_F(DemoWalker, RecordsDescribeARegisteredWalkerWithDefaultSettings) {
    EXPECT_EQ(image[0x00ED + 91], 3);                // registered, a pal walks
    EXPECT_EQ(image[0x0156 + 23], 0x24);             // sound level 2, contrast step 4
    EXPECT_EQ(image[0x00AC], 0);                     // no display script of its own
    EXPECT_EQ(0, std::memcmp(&image[0x00ED + 16], &image[0x0083], 40));  // the owner record
    u8 a = image[0x0080], b = image[0x0081];
    EXPECT_EQ((a + b + (b >> 4)) & 0x0F, a >> 4);    // the hourly check keeps it
}

TEST_F(DemoWalker, ColdBootStartsARegisteredWalkerWithItsPal) {
    auto machine = machine_with_demo_walker();
    cold_boot(*machine);
    u8 flags = ram_read(*machine, ram::activity_flags);
    EXPECT_EQ(flags & 0x06, 0x06);
    EXPECT_EQ(ram_read(*machine, ram::settings_byte), 0x24);
    EXPECT_EQ(0, std::memcmp(machine->eeprom, image.data(), 0x0280)) << "the boot rewrote a record";
}

// ---- the list of EEPROM writes ----

TEST_F(DemoWalker, WritesListHoldsThePackInAddressOrder) {
    std::ifstream in(build_path("demo-walker.writes"));
    ASSERT_TRUE(in) << "build/demo-walker.writes is missing";
    std::vector<bool> written(EEPROM_SIZE, false);
    long previous_end = -1;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        unsigned address = 0;
        fields >> std::hex >> address;
        ASSERT_GE(static_cast<long>(address), previous_end) << text.substr(0, 4);
        unsigned byte = 0, count = 0;
        while (fields >> std::hex >> byte) {
            ASSERT_EQ(byte, image[address + count]) << std::hex << address + count;
            written[address + count] = true;
            ++count;
        }
        ASSERT_GE(count, 1u);
        EXPECT_EQ(address / 128, (address + count - 1) / 128) << "a line crosses a 128-byte block";
        previous_end = address + count;
    }
    for (const PackArea& area : PACK_AREAS) {
        if (area.kind != AreaKind::pack) continue;
        for (u32 a = area.address; a < u32{area.address} + area.size; ++a) {
            ASSERT_TRUE(written[a]) << std::hex << "0x" << a << " of " << area.content;
        }
    }
    for (u32 a = 0; a < 0x0280; ++a) EXPECT_FALSE(written[a]) << "the walker's own records are not sent";
}

}  // namespace
