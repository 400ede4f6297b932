// A blank walker set up by a peer over the in-process pipe, as a peer program does it:
// registration (the content pack's pages, owner and identity records, a full reset), a walk
// sent through the staging areas, steps counted, then read back and ended.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/connect_screen.h"
#include "peer/walker_setup.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"

namespace {

std::vector<u8> demo_image() {
    std::ifstream file(build_path("demo-walker.bin"), std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the size check at the start of the
    // test catches.
    return std::vector<u8>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<EepromRun> demo_writes() { return demo_walker_writes(); }

// The peer's record for a walk: companion and route bytes the walker copies into its identity.
std::vector<u8> walk_record(u32 clock) {
    std::vector<u8> record(104, 0);
    // The rising pattern A0 to AF makes the bytes recognisable later: identity byte 2 must then
    // read A2.
    for (int i = 0; i < 16; ++i) record[i] = static_cast<u8>(0xA0 + i);
    // The hour sits above the three low bits, so 7 is stored as 0x38. The low bits stay clear, and
    // the walker itself has to set those for registration and companion.
    record[91] = 7 << 3;  // the day starts at 7
    record[92] = 0x01;
    for (int i = 0; i < 4; ++i) record[96 + i] = static_cast<u8>(clock >> (24 - 8 * i));
    return record;
}

TEST(WalkerSetup, ABlankWalkerIsRegisteredSentAWalkAndReadBack) {
    std::vector<u8> image = demo_image();
    ASSERT_EQ(image.size(), EEPROM_SIZE);
    std::vector<EepromRun> pack = demo_writes();
    auto machine = make_test_machine();
    cold_boot(*machine);
    // The piped walker takes over the machine, so from here on it is reached through
    // walker.machine.
    PipedWalker walker(std::move(machine));
    Machine& m = *walker.machine;
    walker.run_ms(300);
    ASSERT_FALSE(ram_bit(m, ram::activity_flags, ACTIVITY_REGISTERED));

    // Registration: the unregistered home's centre button connects.
    walker.press_centre();
    ASSERT_TRUE(walker.peer.connect(2000).get());
    // The route and visit areas are left out of the direct writes, because the walk brings them
    // later through the staging areas.
    ASSERT_TRUE(write_runs(walker.peer, runs_outside(runs_outside(pack, ROUTE_AREA, ROUTE_AREA_END), VISIT_AREA, VISIT_AREA_END)).get());
    // The record and its copy are written in one call. Only the 40 bytes of data are passed on.
    ASSERT_TRUE(write_redundant_record(walker.peer, 0x0083, 0x0183, {image.begin() + 0x83, image.begin() + 0x83 + 40}).get());
    ASSERT_TRUE(write_redundant_record(walker.peer, 0x00ED, 0x01ED, {image.begin() + 0xED, image.begin() + 0xED + 104}).get());
    ASSERT_TRUE(walker.peer.request_reset(true).get());
    walker.peer.end();
    walker.run_ms(100);
    ASSERT_EQ(read_be16(m, ram::main_mode), MODE_WALKING);
    EXPECT_EQ(screen_state(m), screen::home);
    for (u32 a : {0x0280u, 0x2350u, 0x8CB0u, 0xBF00u})
        EXPECT_EQ(m.eeprom[a], image[a]) << std::hex << a;
    // This range is 41 bytes, one more than the record sent, so the byte stored behind it has to
    // match the image too.
    EXPECT_EQ(std::vector<u8>(m.eeprom + 0x0083, m.eeprom + 0x00AC), std::vector<u8>(image.begin() + 0x83, image.begin() + 0xAC));

    // The walk: still unregistered, so the centre button connects again.
    walker.run_ms(500);
    walker.press_centre();
    ASSERT_TRUE(walker.peer.connect(2000).get());
    ASSERT_TRUE(stage_walk(walker.peer, pack).get());
    // The clock is day 10 at 9 o'clock, 864000 + 32400 = 896400 seconds, which the walker must
    // turn into the hour checked below.
    ASSERT_TRUE(walker.peer.send_peer_record(0x52, walk_record(86400 * 10 + 9 * 3600)).get());
    ASSERT_TRUE(walker.peer.start_walk().get());
    walker.peer.end();
    walker.run_ms(100);
    EXPECT_EQ(screen_state(m), screen::comm_arrival);
    EXPECT_TRUE(ram_bit(m, ram::activity_flags, ACTIVITY_REGISTERED));
    EXPECT_TRUE(ram_bit(m, ram::activity_flags, ACTIVITY_COMPANION_WALKS));
    // Every byte the pack defines for the route and the visit record is in place.
    for (const EepromRun& run : runs_inside(pack, ROUTE_AREA, VISIT_AREA_END))
        for (std::size_t i = 0; i < run.bytes.size(); ++i)
            ASSERT_EQ(m.eeprom[run.address + i], run.bytes[i]) << std::hex << run.address + i;
    EXPECT_EQ(m.eeprom[0x00ED + 2], 0xA2) << "the peer's record in the identity";
    EXPECT_EQ(m.clock_hour, 0x09);

    // Walking counts steps.
    m.motion_mode = 1;
    walker.run_ms(30000);
    // Motion is stopped before the count is read, so the steps sent with the identity later are
    // still the same number.
    m.motion_mode = 0;
    u32 steps = read_be32(m, ram::lifetime_steps);
    EXPECT_GT(steps, 20u);

    // Read back and the walk ended.
    start_connect(m);
    ASSERT_TRUE(walker.peer.connect(2000).get());
    std::optional<std::vector<u8>> today = walker.peer.read_eeprom(0x0156, 24).get();
    ASSERT_TRUE(today);
    std::optional<std::vector<u8>> identity = walker.peer.read_identity().get();
    ASSERT_TRUE(identity);
    // Identity bytes 100 to 103 carry the lifetime steps, high byte first, and have to agree with
    // the count in RAM.
    EXPECT_EQ(u32((*identity)[100]) << 24 | (*identity)[101] << 16 | (*identity)[102] << 8 | (*identity)[103], steps);
    EXPECT_EQ((*identity)[91] & 3, 3) << "registered, a companion walks";
    ASSERT_TRUE(walker.peer.end_walk().get());
    walker.run_ms(50);
    EXPECT_EQ(screen_state(m), screen::comm_departure);
    EXPECT_FALSE(ram_bit(m, ram::activity_flags, ACTIVITY_COMPANION_WALKS));
}

struct WritesCase {
    const char* name;
    const char* text;
    bool good;
    // Looked at only when the text is good; a bad text is judged by its error message.
    std::size_t runs;
};

class WritesList : public ::testing::TestWithParam<WritesCase> {};

TEST_P(WritesList, ReadsRunsAndNamesTheBadLine) {
    const WritesCase& c = GetParam();
    std::vector<EepromRun> runs;
    std::string error;
    EXPECT_EQ(parse_eeprom_writes(c.text, runs, error), c.good) << error;
    if (c.good) EXPECT_EQ(runs.size(), c.runs);
    else EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WritesList,
    ::testing::Values(WritesCase{"two_runs", "0280 00 01\n\n0300 FF\n", true, 2},
                      WritesCase{"short_address", "0280 00\n280 01\n", false, 0},
                      WritesCase{"not_hex", "0280 00\n0300 GG\n", false, 0},
                      WritesCase{"crosses_a_block", "0280 00\n02FF 01 02\n", false, 0},
                      WritesCase{"no_bytes", "0280 00\n0300\n", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WalkerSetup, RunsAreSplitAtAreaEdges) {
    std::vector<EepromRun> runs = {{0x8E80, std::vector<u8>(128, 1)}, {0x8F00, std::vector<u8>(16, 2)}};
    // The end address is not part of the area. The first run covers 8E80 to 8EFF, of which 64
    // bytes lie at or above 8EC0; the second gives the 8 bytes from 8F00 to 8F07. The two pieces
    // touch but stay separate runs.
    std::vector<EepromRun> inside = runs_inside(runs, 0x8EC0, 0x8F08);
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_EQ(inside[0].address, 0x8EC0);
    EXPECT_EQ(inside[0].bytes.size(), 64u);
    EXPECT_EQ(inside[1].bytes.size(), 8u);
    std::vector<EepromRun> outside = runs_outside(runs, 0x8EC0, 0x8F08);
    // What remains is the first 64 bytes of the first run and the second run from 8F08 on, so its
    // address has to move along with the cut.
    ASSERT_EQ(outside.size(), 2u);
    EXPECT_EQ(outside[0].bytes.size(), 64u);
    EXPECT_EQ(outside[1].address, 0x8F08);
}

}  // namespace
