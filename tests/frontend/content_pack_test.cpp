// The content pack in memory: the library description packgen writes is read back whole, a
// route or pal is found by number or name, a walk's writes are the route's and the pal's,
// and a damaged description is refused at its line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "frontend/content_pack.h"
#include "host/pack_folder.h"
#include "support/test_machine.h"

namespace {

// A file that cannot be opened yields an empty string here, so the failure only shows in what the
// caller does with the text.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Repeats the pair without separators, so 384 bytes become 768 characters.
std::string hex_bytes(std::size_t count, const char* pair) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += pair;
    return text;
}

// A small library of one route and one pal, as packgen writes one.
std::string small_library() {
    std::string text = "; a comment\nlibrary 1\nitem 0x0201 \"Star Candy\"\n";
    // The decimal digits are pasted into a hexadecimal id, so the last item is 0x0210, not 0x020A.
    for (int i = 2; i <= 10; ++i) text += "item 0x02" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " \"Thing\"\n";
    text += "creature 0x0110 \"Pipkin\" " + hex_bytes(384, "A5") + "\n";
    text += "creature 0x0121 \"Glowmoth\" " + hex_bytes(384, "00") + "\n";
    text += "pal 1 0x0110 5 92\n";
    text += "route 1 \"Meadow Lane\" \"MEADOW LANE\" \"Starlit Hill\" " + hex_bytes(192, "0F") + "\n";
    for (int c = 0; c < 3; ++c) text += "route-creature 1 " + std::to_string(c) + " 0x0121 8 3000 25\n";
    for (int i = 0; i < 10; ++i) text += "route-item 1 " + std::to_string(i) + " 0x0201 5000 5\n";
    return text;
}

TEST(ContentPack, ReadsTheLibraryPackgenBuilt) {
    ContentPack pack;
    std::string error;
    // Reads the pack from the build folder, so packgen must have run before this test.
    ASSERT_TRUE(load_content_pack(STEPWALKER_BUILD_DIR, pack, error)) << error;
    const ContentLibrary& library = pack.library;
    // Lower bounds let the library grow without changing the test; the names below do tie it to
    // route 1 as built.
    EXPECT_GE(library.routes.size(), 8u);
    EXPECT_GE(library.pals.size(), 8u);
    EXPECT_GE(library.creatures.size(), 20u);
    EXPECT_GE(library.items.size(), 20u);
    const PackRoute* meadow = library.route(1);
    ASSERT_NE(meadow, nullptr);
    EXPECT_EQ(meadow->name, "Meadow Lane");
    EXPECT_EQ(meadow->label, "MEADOW LANE");
    EXPECT_EQ(meadow->variant, "Starlit Hill");
    // The creature can be dereferenced at once because parsing refuses a route creature whose id
    // is not listed.
    EXPECT_EQ(library.creature(meadow->creatures[0].id)->name, "Glowmoth");
    EXPECT_EQ(library.item(meadow->items[9].id)->name, "Red Berry");
    // The demo walker walks route 1 with pal 1: its bytes are the walk's.
    for (const EepromRun& run : pack.walk_writes(1, 1))
        for (std::size_t i = 0; i < run.bytes.size(); ++i)
            ASSERT_EQ(pack.image[run.address + i], run.bytes[i]) << std::hex << run.address + i;
}

TEST(ContentPack, FindsRoutesAndPalsByNumberOrName) {
    ContentLibrary library;
    std::string error;
    ASSERT_TRUE(parse_content_library(read_text(std::string(STEPWALKER_BUILD_DIR) + "/pack/library.txt"), library, error))
        << error;
    // The checks compare pointers, so each lookup by number, name or capitals must return the
    // library's own entry, not merely an equal one.
    const PackRoute* fifth = library.route(5);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(library.find_route("5"), fifth);
    EXPECT_EQ(library.find_route(fifth->name), fifth);
    std::string shouted = fifth->name;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(library.find_route(shouted), fifth);
    EXPECT_EQ(library.find_pal("pipkin"), library.pal(1));
    EXPECT_EQ(library.find_pal("1"), library.pal(1));
    // None of these may match: 9999999999 does not fit in 32 bits and must not wrap round to a
    // real number, and 99 relies on the library having fewer routes and pals than that.
    for (const char* unknown : {"", "0", "99", "9999999999", "Nowhere", "-1"}) {
        EXPECT_EQ(library.find_route(unknown), nullptr) << unknown;
        EXPECT_EQ(library.find_pal(unknown), nullptr) << unknown;
    }
}

// The addresses alternate between pal and route, so simply joining the two lists, in either order,
// would fail the checks.
TEST(ContentPack, AWalkIsTheRoutesWritesAndThePalsInAddressOrder) {
    ContentPack pack;
    pack.route_writes[1] = {{0x8F10, {1}}, {0x9A7E, {2}}};
    pack.pal_writes[1] = {{0x8F00, {3}}, {0x91BE, {4}}};
    std::vector<EepromRun> walk = pack.walk_writes(1, 1);
    ASSERT_EQ(walk.size(), 4u);
    EXPECT_EQ(walk[0].address, 0x8F00);
    EXPECT_EQ(walk[1].address, 0x8F10);
    EXPECT_EQ(walk[2].address, 0x91BE);
    EXPECT_EQ(walk[3].address, 0x9A7E);
    // When either the route or the pal is missing, the result is empty rather than the half that
    // exists.
    EXPECT_TRUE(pack.walk_writes(2, 1).empty());
    EXPECT_TRUE(pack.walk_writes(1, 2).empty());
}

TEST(ContentPack, ADamagedLibraryIsRefusedAtItsLine) {
    ContentLibrary library;
    std::string error;
    // The unchanged text has to parse first, so that each refusal below can be put down to its
    // single edit.
    ASSERT_TRUE(parse_content_library(small_library(), library, error)) << error;
    EXPECT_EQ(library.creature(0x0110)->walk.size(), 384u);

    // Each case swaps the first match of one text for another and names the line that must be
    // blamed. The trailing space in searches such as "route-item 1 9 " ends the slot number, so
    // the edit replaces the whole field.
    struct Case {
        const char* name;
        std::string from, to;
        int line;
    } cases[] = {
        {"a newer format", "library 1", "library 2", 2},
        {"unknown fact", "pal 1 0x0110 5 92", "friend 1 0x0110 5 92", 15},
        {"unclosed quote", "\"Star Candy\"", "\"Star Candy", 3},
        {"short picture", hex_bytes(192, "0F"), hex_bytes(191, "0F"), 16},
        {"pal of an unknown creature", "pal 1 0x0110", "pal 1 0x0999", 15},
        {"pals out of order", "pal 1 0x0110", "pal 2 0x0110", 15},
        {"route creature unknown", "route-creature 1 2 0x0121", "route-creature 1 2 0x0122", 19},
        {"route item slot out of range", "route-item 1 9 ", "route-item 1 10 ", 29},
        {"route not listed", "route-item 1 0 ", "route-item 2 0 ", 20},
        {"chance over 100", "route-item 1 3 0x0201 5000 5", "route-item 1 3 0x0201 5000 500", 23},
        {"id not hexadecimal", "item 0x0201", "item 201", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = small_library();
        std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        EXPECT_FALSE(parse_content_library(text, library, error));
        EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << error;
    }
}

TEST(ContentPack, WritesListsAreReadLineByLine) {
    std::vector<EepromRun> runs;
    std::string error;
    ASSERT_TRUE(parse_eeprom_writes("8F00 01 10\n\n9A7E FF\n", runs, error)) << error;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].address, 0x9A7E);
    for (const char* bad : {"8F00 01\n8F7F 01 02\n", "8F00 01\n8F0 01\n", "8F00 01\n8F00 1G\n", "8F00 01\n8F00\n"}) {
        EXPECT_FALSE(parse_eeprom_writes(bad, runs, error)) << bad;
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    }
}

}  // namespace
