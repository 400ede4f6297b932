// The connection loop with a scripted other side: advertising and its time-outs, the
// handshake in both roles and the races of two walkers, framing by silence, bad packets,
// foreign ids and overflow.
#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/infrared/connection_loop.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/connect_screen.h"
#include "peer/peer_session.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"

namespace {

// What the walker sends, with the tick it was sent at; and what its polls return, one entry
// per poll (-1 for an empty poll), then empty polls for ever.
struct Wire {
    std::vector<std::pair<u64, u8>> sent;
    std::deque<int> polls;
};
// The slot functions below are plain functions without a fixture to reach, so the script and the
// record live here and SetUp must empty them before each test.
Wire wire;

// The user pointer must be the machine itself, since its clock stamps each byte; sent_packets
// later finds the packet borders from these stamps.
void record_send(void* user, u8 byte) { wire.sent.push_back({static_cast<Machine*>(user)->now, byte}); }
int scripted_receive(void*) {
    if (wire.polls.empty()) return -1;
    int value = wire.polls.front();
    wire.polls.pop_front();
    return value;
}

// Each test queues polls with feed, lets run_ms tick the firmware through them, then judges the
// walker by its RAM and by the bytes it sent. SetUp leaves it advertising with a known random
// value.
class Connection : public ::testing::Test {
protected:
    std::unique_ptr<Machine> machine = make_test_machine();
    Machine& m = *machine;
    // These are the bytes of the 0x11223344 that SetUp writes to random_state, high byte first.
    // The two must be changed together, or every expected id is wrong.
    const ConnectionId walker_random{0x11, 0x22, 0x33, 0x44};

    void SetUp() override {
        wire = {};
        cold_boot(m);
        m.services.ir_send = record_send;
        m.services.ir_receive = scripted_receive;
        run_ms(200);
        // Written after the 200 ms of running and directly before the connection starts, so that
        // nothing in between can draw from it and the walker's id is known.
        write_be32(m, ram::random_state, 0x11223344);
        start_connect(m);
        ASSERT_TRUE(connecting());
    }

    void run_ms(u32 ms) {
        // Time moves in whole ticks of 10 ms, so a length that is no multiple of 10 is rounded up:
        // run_ms(15) makes two ticks.
        for (u32 t = 0; t < ms; t += 10) firmware_tick(m, 10);
    }
    bool connecting() const { return read_be16(m, ram::main_mode) == MODE_CONNECTION; }
    u8 link_state() const { return ram_read(m, ram::ir_link_state); }
    u8 result() const { return ram_read(m, ram::ir_result); }

    // Queues the wire bytes of a packet or a lone byte, optionally with empty polls between bytes.
    void feed(const std::vector<u8>& wire_bytes, int empty_polls_between = 0) {
        for (std::size_t i = 0; i < wire_bytes.size(); ++i) {
            // Empty polls go between bytes only, not before the first or after the last. A packet
            // therefore ends because the queue runs dry, and two feeds without a run between them
            // arrive as one packet.
            if (i != 0)
                for (int k = 0; k < empty_polls_between; ++k) wire.polls.push_back(-1);
            wire.polls.push_back(wire_bytes[i]);
        }
    }
    // The packets the walker sent since the last call, each decoded (lone bytes left out).
    std::vector<PeerPacket> sent_packets() {
        std::vector<PeerPacket> packets;
        std::vector<u8> run;
        u64 last = 0;
        auto close_run = [&] {
            if (auto packet = decode_packet(run)) packets.push_back(*packet);
            run.clear();
        };
        for (auto [when, byte] : wire.sent) {
            // Bytes of one packet carry the same tick, so a new tick starts a new run. Two packets
            // sent within one tick would be joined and fail to decode.
            if (!run.empty() && when != last) close_run();
            run.push_back(byte);
            last = when;
        }
        close_run();
        // Emptying the record is what makes the next call return new packets only; a test that
        // counts raw bytes must do so before calling this.
        wire.sent.clear();
        return packets;
    }
    // Makes the walker the responder of a peer whose random value is `peer`.
    ConnectionId answer_as_responder(const ConnectionId& peer) {
        wire.sent.clear();
        feed(encode_packet(ir::cmd::request, 2, peer, {}));
        run_ms(20);
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns the id.
        EXPECT_EQ(link_state(), LINK_RESPONDER);
        ConnectionId shared;
        // Both sides compute the connection's id as the XOR of their random values. Peer {1, 2, 3,
        // 4} with {0x11, 0x22, 0x33, 0x44} gives {0x10, 0x20, 0x30, 0x40}.
        for (int i = 0; i < 4; ++i) shared[i] = static_cast<u8>(peer[i] ^ walker_random[i]);
        // Drops the walker's own answer, so that the caller's next sent_packets holds replies to
        // its commands alone.
        wire.sent.clear();
        return shared;
    }
};

TEST_F(Connection, WithNoPeerItAdvertisesTwentyTimesThenEndsWithNothingHeard) {
    // Up to 5 s, but the loop stops at the first tick outside the connection, so the result and
    // the screen are read as the ending left them.
    for (int step = 0; step < 500 && connecting(); ++step) run_ms(10);
    ASSERT_FALSE(connecting());
    ASSERT_EQ(wire.sent.size(), 20u);
    for (std::size_t i = 0; i < wire.sent.size(); ++i) {
        EXPECT_EQ(wire.sent[i].second, 0x56);
        if (i == 0) continue;
        u64 gap = wire.sent[i].first - wire.sent[i - 1].first;
        // The wait between advertisements varies: 3201 ticks at least and 3201 + 1440 = 4641 at
        // most.
        EXPECT_GE(gap, 3201u) << i;
        EXPECT_LE(gap, 3201u + 1440u) << i;
    }
    EXPECT_EQ(result(), IR_RESULT_NOTHING_HEARD);
    EXPECT_EQ(screen_state(m), screen::comm_error);
    EXPECT_EQ(m.events_held, 0);
}

TEST_F(Connection, WithoutAReceiveSlotItSleepsToEachTimeOut) {
    // With no function to poll, the outcome must still match that of scripted silence: twenty
    // advertisements, then nothing heard.
    m.services.ir_receive = nullptr;
    run_ms(5000);
    EXPECT_FALSE(connecting());
    EXPECT_EQ(wire.sent.size(), 20u);
    EXPECT_EQ(result(), IR_RESULT_NOTHING_HEARD);
}

TEST_F(Connection, APeersAdvertisementIsAnsweredWithTheRequest) {
    wire.sent.clear();
    feed({0x56});
    run_ms(10);
    // Eight bytes are a bare header: command, extra, two checksum bytes and four id bytes. Counted
    // here because sent_packets empties the record.
    ASSERT_EQ(wire.sent.size(), 8u);
    std::vector<PeerPacket> packets = sent_packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].cmd, 0xFA);
    EXPECT_EQ(packets[0].extra, 0x02);
    // No id is shared yet, so the request carries the walker's own random value for the peer to
    // XOR with its own.
    EXPECT_EQ(packets[0].conn_id, walker_random);
    EXPECT_EQ(link_state(), LINK_REQUEST_SENT);
}

TEST_F(Connection, AnAdvertisementIsIgnoredOnceTheWalkerHasMovedOn) {
    for (u8 state : {LINK_REQUEST_SENT, LINK_RESPONDER, LINK_INITIATOR}) {
        // The state is set directly in RAM, without a handshake, so the test covers the state's
        // effect on an advertisement and nothing else.
        device_write(m, ram::ir_link_state, state);
        wire.sent.clear();
        feed({0x56});
        run_ms(10);
        EXPECT_TRUE(wire.sent.empty()) << int(state);
        EXPECT_EQ(link_state(), state);
    }
}

TEST_F(Connection, TheResponderAnswersWithItsRandomValueAndHoldsTheXor) {
    const ConnectionId peer{0xA0, 0x0B, 0xC0, 0x0D};
    wire.sent.clear();
    feed(encode_packet(ir::cmd::request, 2, peer, {}));
    run_ms(10);
    std::vector<PeerPacket> packets = sent_packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].cmd, 0xF8);
    // The answer carries the random value and not the XOR, which the peer can only form once it
    // has this half.
    EXPECT_EQ(packets[0].conn_id, walker_random);
    EXPECT_EQ(link_state(), LINK_RESPONDER);
    // The shifts bind before the XORs: 0xA00BC00D ^ 0x11223344 = 0xB129F349.
    EXPECT_EQ(read_be32(m, ram::ir_conn_id), 0xA0 << 24 ^ 0x11223344u ^ 0x000BC00Du);
}

TEST_F(Connection, AnAnswerWithIdZeroIsAcceptedAfterTheRequest) {
    feed({0x56});
    run_ms(10);
    ASSERT_EQ(link_state(), LINK_REQUEST_SENT);
    // Zero is an ordinary random value and no mark for a missing id; XOR with it leaves the
    // walker's own 0x11223344 as the shared id.
    feed(encode_packet(ir::cmd::answer, 2, {0, 0, 0, 0}, {}));
    run_ms(10);
    EXPECT_EQ(link_state(), LINK_INITIATOR);
    EXPECT_EQ(read_be32(m, ram::ir_conn_id), 0x11223344u);
}

TEST_F(Connection, HandshakePacketsWithAWrongExtraAbort) {
    for (u8 cmd : {ir::cmd::request, ir::cmd::answer}) {
        // The case before ended its connection, so each command needs a fresh one. The answer thus
        // arrives while the walker still advertises, and its extra byte ends the connection even
        // though no request was sent.
        SetUp();
        feed(encode_packet(cmd, 0x07, {1, 2, 3, 4}, {}));
        run_ms(10);
        EXPECT_FALSE(connecting()) << int(cmd);
        EXPECT_EQ(result(), IR_RESULT_ABORTED);
    }
}

TEST_F(Connection, ARequestWhileRequestingSendsTheWalkerBackToAdvertising) {
    feed({0x56});
    run_ms(10);
    ASSERT_EQ(link_state(), LINK_REQUEST_SENT);
    wire.sent.clear();
    // Both sides have now asked and neither can be the responder. The first byte sent afterwards
    // must be an advertisement, which shows that the crossing request got no answer.
    feed(encode_packet(ir::cmd::request, 2, {9, 9, 9, 9}, {}));
    run_ms(100);
    EXPECT_EQ(link_state(), LINK_ADVERTISING);
    ASSERT_FALSE(wire.sent.empty());
    EXPECT_EQ(wire.sent[0].second, 0x56);
}

TEST_F(Connection, PacketsWithAForeignIdAreDropped) {
    ConnectionId shared = answer_as_responder({1, 2, 3, 4});
    ConnectionId foreign = shared;
    // One bit is enough: 0x40 becomes 0x41. The packet is encoded afterwards, so its checksum is
    // right and the id alone decides.
    foreign[3] ^= 0x01;
    feed(encode_packet(ir::cmd::ping, 2, foreign, {}));
    run_ms(10);
    EXPECT_TRUE(sent_packets().empty());
    EXPECT_EQ(link_state(), LINK_RESPONDER);
    // The same ping with the shared id is answered, so the foreign packet was dropped without
    // harming the link.
    feed(encode_packet(ir::cmd::ping, 2, shared, {}));
    run_ms(10);
    std::vector<PeerPacket> replies = sent_packets();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].cmd, ir::cmd::ping_reply);
    EXPECT_EQ(replies[0].conn_id, shared);
}

TEST_F(Connection, CommandsBeforeTheHandshakeAndOddCommandsAreDropped) {
    // The checksum is right and the id is the walker's own value, so only the unfinished handshake
    // can be the reason for the drop.
    feed(encode_packet(ir::cmd::ping, 2, walker_random, {}));
    run_ms(10);
    EXPECT_TRUE(sent_packets().empty()) << "not connected yet";
    ConnectionId shared = answer_as_responder({1, 2, 3, 4});
    feed(encode_packet(ir::cmd::ping | 1, 2, shared, {}));
    run_ms(10);
    EXPECT_TRUE(sent_packets().empty());
    EXPECT_TRUE(connecting());
}

TEST_F(Connection, FourEmptyPollsInsideAPacketKeepItWhole) {
    ConnectionId shared = answer_as_responder({1, 2, 3, 4});
    // Seven gaps of four make 28 empty polls in all, far more than five: the count of silence must
    // start again at each byte.
    feed(encode_packet(ir::cmd::ping, 2, shared, {}), 4);
    run_ms(10);
    std::vector<PeerPacket> replies = sent_packets();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].cmd, ir::cmd::ping_reply);
    EXPECT_EQ(ram_read(m, ram::ir_bad_packets), 0);
}

TEST_F(Connection, TheFifthEmptyPollEndsThePacket) {
    ConnectionId shared = answer_as_responder({1, 2, 3, 4});
    feed(encode_packet(ir::cmd::ping, 2, shared, {}), 5);
    run_ms(10);
    EXPECT_TRUE(sent_packets().empty());
    // Eight lone bytes, none of them an advertisement: nothing counted as a bad packet.
    EXPECT_EQ(ram_read(m, ram::ir_bad_packets), 0);
    std::vector<u8> packet = encode_packet(ir::cmd::ping, 2, shared, {0x01, 0x02});
    // Two payload bytes make the packet 10 bytes long, cut here into 5 and 5. Feed adds no polls
    // at its ends, so the loop below supplies exactly the five that separate the halves.
    feed({packet.begin(), packet.begin() + 5});
    for (int k = 0; k < 5; ++k) wire.polls.push_back(-1);
    feed({packet.begin() + 5, packet.end()});
    run_ms(10);
    EXPECT_TRUE(sent_packets().empty());
    EXPECT_EQ(ram_read(m, ram::ir_bad_packets), 2) << "two halves, each with a wrong checksum";
}

TEST_F(Connection, TheTwentiethBadPacketEndsTheConnection) {
    ConnectionId shared = answer_as_responder({1, 2, 3, 4});
    std::vector<u8> bad = encode_packet(ir::cmd::ping, 2, shared, {});
    // Byte 2 is the low half of the checksum; the command and the id stay valid.
    bad[2] ^= 0x01;
    for (int i = 0; i < 19; ++i) {
        feed(bad);
        // Running after each feed lets the queue go dry, so each one counts as a packet of its own
        // instead of joining the next.
        run_ms(10);
    }
    EXPECT_TRUE(connecting());
    EXPECT_EQ(ram_read(m, ram::ir_bad_packets), 19);
    feed(bad);
    run_ms(10);
    EXPECT_FALSE(connecting());
    EXPECT_EQ(result(), IR_RESULT_LOST);
}

TEST_F(Connection, ABigEndianChecksumIsRejected) {
    ConnectionId shared = answer_as_responder({1, 2, 3, 5});  // a checksum with two different bytes
    std::vector<u8> swapped = encode_packet(ir::cmd::ping, 2, shared, {});
    // The low half travels first. Swapping equal halves would leave a valid packet and prove
    // nothing.
    std::swap(swapped[2], swapped[3]);
    feed(swapped);
    run_ms(10);
    EXPECT_TRUE(sent_packets().empty());
    EXPECT_EQ(ram_read(m, ram::ir_bad_packets), 1);
}

// Bytes 2–7 of a short packet are what the last packet left there: a 2-byte packet that
// matches that stale checksum and id must not be taken for a command with 250 payload bytes.
TEST_F(Connection, APacketShorterThanItsHeaderIsNeverDispatched) {
    ConnectionId shared = answer_as_responder({1, 2, 3, 4});
    u8 stale[8] = {0x02, 0xD9, 0, 0, shared[0], shared[1], shared[2], shared[3]};
    u16 sum = ir::checksum(stale, 2);
    device_write(m, ram::ir_packet + 2, static_cast<u8>(sum & 0xFF));
    device_write(m, ram::ir_packet + 3, static_cast<u8>(sum >> 8));
    for (int i = 0; i < 4; ++i) device_write(m, static_cast<u16>(ram::ir_packet + 4 + i), shared[i]);
    // The 250 comes from taking the 8 header bytes off a length of 2 in an unsigned byte: 2 - 8 =
    // -6, which wraps to 250. The page at 0xD900, named by the second byte 0xD9, would show such a
    // write.
    std::vector<u8> before(m.eeprom + 0xD900, m.eeprom + 0xDA00);
    // Wire bytes are XORed with 0xAA. encode_packet does this itself, but these two go out raw, so
    // the test does it by hand: 0xA8 and 0x73.
    feed({0x02 ^ 0xAA, 0xD9 ^ 0xAA});
    run_ms(10);
    EXPECT_TRUE(sent_packets().empty());
    EXPECT_EQ(std::vector<u8>(m.eeprom + 0xD900, m.eeprom + 0xDA00), before);
    EXPECT_TRUE(connecting());
}

TEST_F(Connection, A137ByteBurstOverflows) {
    answer_as_responder({1, 2, 3, 4});
    std::vector<u8> burst(137, 0x00);
    // Index 136 is the 137th byte, the first that does not fit behind an 8-byte header and 128
    // payload bytes. It is expected back as it came over the wire, without the XOR with 0xAA.
    burst[136] = 0x5D;
    feed(burst);
    run_ms(10);
    EXPECT_FALSE(connecting());
    EXPECT_EQ(result(), IR_RESULT_OVERFLOW);
    EXPECT_EQ(ram_read(m, ram::ir_overflow_byte), 0x5D);
}

TEST_F(Connection, SilenceOnceConnectedEndsAtOnceWithLost) {
    u64 before = m.now;
    answer_as_responder({1, 2, 3, 4});
    for (int step = 0; step < 100 && connecting(); ++step) run_ms(10);
    EXPECT_FALSE(connecting());
    EXPECT_EQ(result(), IR_RESULT_LOST);
    // The bound is 3857 ticks and includes the handshake. A second wait would bring the time to at
    // least 6402, so a walker that tried again would fail here.
    EXPECT_LT(m.now - before, 3201u + 2 * 328u) << "no re-advertising once connected";
    EXPECT_EQ(ram_read(m, ram::ir_timeouts), 1);
}

TEST_F(Connection, TheShownBankAlternatesEveryHalfSecond) {
    answer_as_responder({1, 2, 3, 4});
    ConnectionId shared{1 ^ 0x11, 2 ^ 0x22, 3 ^ 0x33, 4 ^ 0x44};
    std::vector<u8> start_lines;
    for (int i = 0; i < 12; ++i) {
        // One ping a round keeps the silence from ending the connection; a round must stay shorter
        // than that time-out.
        feed(encode_packet(ir::cmd::ping, 2, shared, {}));
        run_ms(90);
        start_lines.push_back(m.lcd.start_line);
    }
    ASSERT_TRUE(connecting());
    // 1.08 s of packets: the start line changes at the half seconds of the connection only.
    int changes = 0;
    // Samples 90 ms apart cannot miss a half-second change. The bounds leave room for where the
    // first change falls.
    for (std::size_t i = 1; i < start_lines.size(); ++i) changes += start_lines[i] != start_lines[i - 1];
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, 3);
}

// ---- two walkers wired byte to byte ----

struct PairCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    u32 random_a, random_b;
    int start_delay_ms;  // b presses later
};

class TwoWalkers : public ::testing::TestWithParam<PairCase> {};

TEST_P(TwoWalkers, CompleteTheHandshakeFromBothSidesAndAgreeOnTheId) {
    const PairCase& c = GetParam();
    auto a = make_test_machine(), b = make_test_machine();
    for (Machine* w : {a.get(), b.get()}) {
        cold_boot(*w);
        wire_ir_in_memory(*w);
        for (int i = 0; i < 20; ++i) firmware_tick(*w, 10);
    }
    // Set once both walkers have settled and before either starts, as in the fixture above.
    write_be32(*a, ram::random_state, c.random_a);
    write_be32(*b, ram::random_state, c.random_b);
    start_connect(*a);
    run_wired_pair(*a, *b, static_cast<u32>(c.start_delay_ms));
    start_connect(*b);
    bool linked = false;
    for (int step = 0; step < 400 && !linked; ++step) {
        run_wired_pair(*a, *b, 10);
        u8 sa = ram_read(*a, ram::ir_link_state), sb = ram_read(*b, ram::ir_link_state);
        // The comparison relies on the order of the link states: responder and initiator must both
        // come after advertising and request sent.
        linked = sa >= LINK_RESPONDER && sb >= LINK_RESPONDER;
        if (linked) {
            // Two responders would pass the test for a link just as well, so the roles are
            // compared separately.
            EXPECT_NE(sa, sb) << "one responder, one initiator";
            // Taken from each walker's RAM and not from the case, so the check uses the values the
            // handshake really ran with.
            u32 shared = read_be32(*a, ram::ir_random) ^ read_be32(*b, ram::ir_random);
            EXPECT_EQ(read_be32(*a, ram::ir_conn_id), shared);
            EXPECT_EQ(read_be32(*b, ram::ir_conn_id), shared);
        }
    }
    EXPECT_TRUE(linked);
}

// Two cases start one walker later, by 50 and 130 ms. The other two start both together, which
// leaves the different random values to set the walkers apart.
INSTANTIATE_TEST_SUITE_P(
    Races, TwoWalkers,
    ::testing::Values(PairCase{"a_first", 0x01020304, 0xA5A5A5A5, 50}, PairCase{"b_hears_a_late", 0x0BADF00D, 0x12345678, 130},
                      PairCase{"both_at_once", 0x00000001, 0x7FFF0003, 0}, PairCase{"both_at_once_again", 0xDEADBEEF, 0xCAFEF00D, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
