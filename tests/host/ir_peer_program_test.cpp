// The real program, headless with --ir on 127.0.0.1, and the peer library on another port:
// a blank walker whose script presses Connect is registered (the pack's pages, some of them
// compressed, the owner and identity records and a full reset), is sent a walk, walks and
// counts steps, and is read back and its walk ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir_test_socket.h"
#include "peer/udp_transport.h"
#include "peer/walker_setup.h"
#include "program_run.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"

namespace {

std::vector<u8> slice(const std::vector<u8>& bytes, std::size_t at, std::size_t count) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count)};
}

u32 be32(const std::vector<u8>& bytes, std::size_t at) {
    return u32(bytes[at]) << 24 | u32(bytes[at + 1]) << 16 | u32(bytes[at + 2]) << 8 | bytes[at + 3];
}

std::vector<u8> walk_record() {
    std::vector<u8> record(104, 0);
    for (int i = 0; i < 16; ++i) record[i] = static_cast<u8>(0xB0 + i);
    record[91] = 0xFF;   // keeps the day start
    record[92] = 0x01;
    record[99] = 0x00;   // no clock
    return record;
}

TEST(IrPeerProgram, RegistersAWalkerSendsAWalkAndReadsItBack) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    std::vector<u8> demo = read_file(build_path("demo-walker.bin"));
    ASSERT_EQ(demo.size(), EEPROM_SIZE);
    std::vector<EepromRun> pack = demo_walker_writes();
    std::string error;

    int walker_port = free_port();
    UdpTransport link;
    ASSERT_TRUE(link.open(0, "127.0.0.1", walker_port, error)) << error;

    // Connect at 1 s (registration) and 10 s (the walk) on the unregistered home; walk from
    // 12 s to 30 s; at 31 s the registered home opens the menu on Connect, chosen at 32 s.
    ProgramRun run;
    run.arguments = {"--headless", "36", "--script", "1:E,1.2:,10:E,10.2:,12:W,30:,31:E,31.2:,32:E,32.2:",
                     "--shot", work / "end.pgm", "--ir", link_text(walker_port, link.local_port()), "walker.bin"};
    run.working_directory = work.path();
    run.data_home = data.path();
    int program = start_program(run, work / "out.txt", work / "err.txt");

    // The script runs in device time, which falls behind wall time on a busy machine: the
    // peer waits for each connection as long as the program could take to reach it.
    PeerSession peer(link, {0x3C, 0x5A, 0x96, 0xE1});
    bool registered = peer.connect(30000).get() &&
                      write_runs(peer, runs_outside(runs_outside(pack, ROUTE_AREA, ROUTE_AREA_END), VISIT_AREA, VISIT_AREA_END)).get() &&
                      write_redundant_record(peer, 0x0083, 0x0183, slice(demo, 0x0083, 40)).get() &&
                      write_redundant_record(peer, 0x00ED, 0x01ED, slice(demo, 0x00ED, 104)).get() && peer.request_reset(true).get();
    peer.end();
    EXPECT_TRUE(registered);

    bool walk_sent = registered && peer.connect(30000).get() && stage_walk(peer, pack).get() &&
                     peer.send_peer_record(0x52, walk_record()).get() && peer.start_walk().get();
    peer.end();
    EXPECT_TRUE(walk_sent);

    std::optional<std::vector<u8>> status, identity;
    bool read_back = walk_sent && peer.connect(60000).get() && (identity = peer.read_identity().get()) &&
                     (status = peer.read_eeprom(0x0156, 24).get()) && peer.end_walk().get();
    EXPECT_TRUE(read_back);

    EXPECT_EQ(wait_for_program(program), 0) << read_text_file(work / "err.txt");
    if (!read_back) return;
    u32 steps = be32(*identity, 100);
    EXPECT_GT(steps, 10u) << "18 s of walking";
    EXPECT_EQ(be32(*status, 0), steps) << "0x20 stores the status block, which the peer then reads";
    EXPECT_EQ((*identity)[91] & 0x03, 0x03) << "registered with a companion when read";
    EXPECT_EQ(slice(*identity, 0, 16), slice(walk_record(), 0, 16));

    std::vector<u8> saved = read_file(work / "walker.bin");
    ASSERT_EQ(saved.size(), EEPROM_SIZE);
    EXPECT_EQ(saved[0x00ED + 91] & 0x06, 0) << "the walk ended: no companion";
    EXPECT_EQ(slice(saved, 0x2350, 256), slice(demo, 0x2350, 256)) << "the pack's link picture";
    EXPECT_EQ(slice(saved, 0x91BE, 384), slice(demo, 0x91BE, 384)) << "the walk's companion";
}

}  // namespace
