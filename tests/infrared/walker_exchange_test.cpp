// Two walkers meet in one process, wired byte to byte: who may visit whom, the packets of the
// transfers, what each walker keeps of the other, and the present at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/infrared/connection_end.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/journal/walk_data.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/connect_screen.h"
#include "support/golden_frames.h"
#include "support/ir_wiring.h"
#include "support/second_walker.h"
#include "support/test_machine.h"

namespace {

// The identity record is stored twice, and a change has to reach both copies.
constexpr u16 IDENTITY = 0x00ED, IDENTITY_COPY = 0x01ED;
constexpr u16 VISIT_RECORD = 0xCC00, VISIT_LENGTH = 548;
constexpr u16 SUMMARY_STORED = 0xF6C0;
// Entries of 136 bytes lie one after another in a ring of 23 that starts here.
constexpr u16 JOURNAL = 0xCF0C, JOURNAL_ENTRY = 136;

using Adjust = std::function<void(u8*)>;

// The EEPROM is completed before the cold boot, so the firmware starts up with the adjusted
// records. The 30 ticks of 10 ms then give it 300 ms to settle before a test connects.
std::unique_ptr<Machine> walker(bool second, const Adjust& adjust = {}) {
    auto m = make_test_machine();
    load_demo_walker(*m);
    if (second) make_second_walker(m->eeprom);
    if (adjust) adjust(m->eeprom);
    cold_boot(*m);
    wire_ir_in_memory(*m);
    for (int i = 0; i < 30; ++i) firmware_tick(*m, 10);
    return m;
}

bool connecting(const Machine& m) { return read_be16(m, ram::main_mode) == MODE_CONNECTION; }

// Changes one identity byte in both copies, keeping the record sound.
Adjust identity_byte(u16 offset, u8 value) {
    // Offset and value are captured by copy, because the function runs later, when walker() builds
    // the machine.
    return [offset, value](u8* eeprom) {
        std::vector<u8> record = eeprom_bytes_of(eeprom, IDENTITY, 104);
        record[offset] = value;
        write_record_copies(eeprom, IDENTITY, IDENTITY_COPY, record);
    };
}

struct SentPacket {
    u8 cmd, extra;
    std::vector<u8> payload;
};

// Two walkers side by side: `first` connects, `second` 150 ms later; what each sends reaches
// the other before its next step, and every packet is kept for the test to read.
struct Meeting {
    std::unique_ptr<Machine> first, second;
    std::vector<SentPacket> from_first, from_second;

    static void keep(const std::vector<u8>& wire, std::vector<SentPacket>& into) {
        // A tick that sent nothing, or less than a header, holds no packet to decode.
        if (wire.size() < ir::HEADER_LENGTH) return;
        std::optional<PeerPacket> packet = decode_packet(wire);
        // Packets with a command at or above ir::cmd::answer are left out, so the lists show only
        // the commands below it. All bytes of one tick are decoded as one packet.
        if (packet && packet->cmd < ir::cmd::answer) into.push_back({packet->cmd, packet->extra, packet->payload});
    }
    // One side ticks and its bytes are handed over before the other side ticks, so a reply can
    // start within the same round.
    void step(Machine& from, Machine& to, std::vector<SentPacket>& sent) {
        firmware_tick(from, 10);
        std::vector<u8> wire = take_ir_bytes(from);
        keep(wire, sent);
        give_ir_bytes(to, wire);
    }
    void meet() {
        // The head start of 15 rounds settles the roles: in the refusal tests the walker that
        // connects first is the one that asks.
        start_connect(*first);
        for (int t = 0; t < 15; ++t) {
            step(*first, *second, from_first);
            step(*second, *first, from_second);
        }
        start_connect(*second);
        // The bound of 2000 rounds, 20 seconds of walker time, turns a hung exchange into a failed
        // assertion instead of an endless loop.
        for (int t = 0; t < 2000 && (connecting(*first) || connecting(*second)); ++t) {
            step(*first, *second, from_first);
            step(*second, *first, from_second);
        }
        // A failed ASSERT leaves only this function, so callers wrap meet() in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_FALSE(connecting(*first));
        ASSERT_FALSE(connecting(*second));
    }
};

// The demo walker is the first here and so connects first; the second walker takes the other
// place.
Meeting meeting(const Adjust& first_adjust = {}, const Adjust& second_adjust = {}) {
    return Meeting{walker(false, first_adjust), walker(true, second_adjust), {}, {}};
}

// The flag is still readable after the connection has ended, which is when the tests look at it.
bool is_responder(const Machine& m) { return ram_bit(m, peer_visit_ram::flags, peer_visit_ram::RESPONDER); }

std::vector<u8> bytes_at(const Machine& m, u16 address, u16 count) { return eeprom_bytes_of(m.eeprom, address, count); }

// Item ids are two bytes each, high byte first, so item 9 lies 18 bytes into the list.
u16 route_item(const Machine& m, u8 index) {
    u16 at = static_cast<u16>(walk_data::route_item_ids + 2 * index);
    return static_cast<u16>(m.eeprom[at] << 8 | m.eeprom[at + 1]);
}

u16 last_journal_entry(const Machine& m) {
    u8 next = ram_read(m, ram::journal_next);
    // journal_next is the slot to be written next, so the newest entry is one before it in the
    // ring. Adding 22 modulo 23 steps back without going negative: next 0 gives slot 22, next 1
    // gives slot 0.
    return static_cast<u16>(JOURNAL + JOURNAL_ENTRY * ((next + 22) % 23));
}

// What a walker keeps of the walker that visited it.
void expect_visit_kept(const Machine& host, const Machine& visitor) {
    EXPECT_EQ(screen_state(host), screen::peer_visit);
    // The visitor's record is read at its own address and the host's copy in the first place of
    // the history, so this also covers the move from the receiving area.
    EXPECT_EQ(bytes_at(host, walk_data::partner_history, VISIT_LENGTH), bytes_at(visitor, VISIT_RECORD, VISIT_LENGTH))
        << "the visitor's record heads the partner history";
    EXPECT_EQ(bytes_at(host, 0xF400, 384), bytes_at(visitor, 0x91BE, 384)) << "its companion's walking pictures";
    EXPECT_EQ(bytes_at(host, 0xF580, 320), bytes_at(visitor, 0x993E, 320)) << "its companion's name";
    // The summary holds selected pieces of the visitor's records at fixed offsets, so each piece
    // is compared with its own source.
    EXPECT_EQ(bytes_at(host, SUMMARY_STORED + 8, 4), bytes_at(visitor, IDENTITY, 4)) << "summary: identity bytes 0-3";
    EXPECT_EQ(bytes_at(host, SUMMARY_STORED + 14, 2), bytes_at(visitor, walk_data::route_block, 2));
    EXPECT_EQ(bytes_at(host, SUMMARY_STORED + 16, 22), bytes_at(visitor, walk_data::route_block + 16, 22));
    EXPECT_EQ(bytes_at(host, SUMMARY_STORED + 38, 16), bytes_at(visitor, IDENTITY + 72, 16));

    // Nobody walked: D = 0 gives tier 4, and equal steps the second item of the tier, item 9.
    EXPECT_EQ(ram_read(host, peer_visit_ram::present_tier), 48);
    EXPECT_EQ(ram_read(host, peer_visit_ram::present_item), 9);
    EXPECT_EQ(ram_read(host, peer_visit_ram::present_watts), 0);
    u16 item = route_item(host, 9);
    // The first received slot begins with the item id, high byte first. The slots start out empty,
    // so the present lands there.
    EXPECT_EQ(host.eeprom[walk_data::received_slots] << 8 | host.eeprom[walk_data::received_slots + 1], item);
    u16 entry = last_journal_entry(host);
    EXPECT_EQ(host.eeprom[entry + 132], 10) << "journal kind: item 9 + 1";
    EXPECT_EQ(host.eeprom[entry + 14] << 8 | host.eeprom[entry + 15], item);
    EXPECT_EQ(bytes_at(host, entry + 4, 4), bytes_at(visitor, IDENTITY, 4)) << "the visitor named in the entry";
    EXPECT_EQ(bytes_at(host, entry + 16, 16), bytes_at(visitor, IDENTITY + 72, 16));
}

TEST(WalkerExchange, BothWalkersKeepTheOthersVisitInEitherRole) {
    // Both orders are run so that each walker takes each role once. Whichever asks, the result has
    // to be the same on both sides.
    for (bool demo_first : {true, false}) {
        SCOPED_TRACE(demo_first ? "the demo walker connects first" : "the second walker connects first");
        Meeting meet{walker(!demo_first), walker(demo_first), {}, {}};
        ASSERT_NO_FATAL_FAILURE(meet.meet());
        // Exactly one of the two may carry the responder flag; two askers or two answerers would
        // mean the roles were not settled.
        EXPECT_NE(is_responder(*meet.first), is_responder(*meet.second)) << "one asks, one answers";
        expect_visit_kept(*meet.first, *meet.second);
        expect_visit_kept(*meet.second, *meet.first);
        EXPECT_EQ(ram_read(*meet.first, ram::ir_result), 0);
        EXPECT_EQ(ram_read(*meet.second, ram::ir_result), 0);
    }
}

// The initiator's packets: its identity, three writes of pictures, three of the name, five of
// the visit record (0x02 and 0x82 alternating with the half-page), eleven reads, its summary.
TEST(WalkerExchange, InitiatorWritesAndReadsByHalfPages) {
    Meeting meet = meeting();
    ASSERT_NO_FATAL_FAILURE(meet.meet());
    // The flag picks the list of the side that asked, so the expected packets do not depend on who
    // got that role.
    const std::vector<SentPacket>& sent = is_responder(*meet.first) ? meet.from_second : meet.from_first;
    struct Expected {
        u8 cmd, extra;
        std::size_t length;
        // When this is not empty it is compared with the whole payload, not just its beginning.
        // The reads use it for the two address bytes and the length.
        std::vector<u8> payload_head;
    };
    // In a write, extra is the high address byte and the command gives the half page: 0x02 with F4
    // is F400, 0x82 with F4 is F480. Pictures take 3 × 128 = 384 bytes, the name 2 × 128 + 64 =
    // 320, and the visit record 4 × 128 + 36 = 548. The reads fetch the same lengths from the
    // partner.
    const std::vector<Expected> expected = {
        {0x10, 0x02, 104, {}},
        {0x02, 0xF4, 128, {}}, {0x82, 0xF4, 128, {}}, {0x02, 0xF5, 128, {}},
        {0x82, 0xF5, 128, {}}, {0x02, 0xF6, 128, {}}, {0x82, 0xF6, 64, {}},
        {0x02, 0xDC, 128, {}}, {0x82, 0xDC, 128, {}}, {0x02, 0xDD, 128, {}}, {0x82, 0xDD, 128, {}}, {0x02, 0xDE, 36, {}},
        {0x0C, 0x02, 3, {0x91, 0xBE, 128}}, {0x0C, 0x02, 3, {0x92, 0x3E, 128}}, {0x0C, 0x02, 3, {0x92, 0xBE, 128}},
        {0x0C, 0x02, 3, {0x99, 0x3E, 128}}, {0x0C, 0x02, 3, {0x99, 0xBE, 128}}, {0x0C, 0x02, 3, {0x9A, 0x3E, 64}},
        {0x0C, 0x02, 3, {0xCC, 0x00, 128}}, {0x0C, 0x02, 3, {0xCC, 0x80, 128}}, {0x0C, 0x02, 3, {0xCD, 0x00, 128}},
        {0x0C, 0x02, 3, {0xCD, 0x80, 128}}, {0x0C, 0x02, 3, {0xCE, 0x00, 36}},
        {0x14, 0x02, 56, {}},
        {0x16, 0x02, 0, {}},
    };
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        EXPECT_EQ(sent[i].cmd, expected[i].cmd);
        EXPECT_EQ(sent[i].extra, expected[i].extra);
        EXPECT_EQ(sent[i].payload.size(), expected[i].length);
        if (!expected[i].payload_head.empty()) EXPECT_EQ(sent[i].payload, expected[i].payload_head);
    }
}

// ---- refusals ----

struct RefusalCase {
    const char* name;
    Adjust demo;    // the demo walker, which connects first and asks
    Adjust second;  // the second walker, which answers
    // The two sides may end with different results, as when the second walker has no companion: 4
    // on its own side, 3 on the asker's.
    u8 demo_result, second_result;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, EndsBothConnectionsWithTheirResults) {
    const RefusalCase& c = GetParam();
    Meeting meet = meeting(c.demo, c.second);
    // The history is taken before the meeting, since some cases have already put a partner into it
    // and it must come out unchanged.
    std::vector<u8> history_before = bytes_at(*meet.first, walk_data::partner_history, 548);
    ASSERT_NO_FATAL_FAILURE(meet.meet());
    ASSERT_FALSE(is_responder(*meet.first)) << "the walker that connects first asks";
    EXPECT_EQ(ram_read(*meet.first, ram::ir_result), c.demo_result);
    EXPECT_EQ(ram_read(*meet.second, ram::ir_result), c.second_result);
    EXPECT_EQ(screen_state(*meet.first), screen::comm_error);
    EXPECT_EQ(screen_state(*meet.second), screen::comm_error);
    EXPECT_EQ(bytes_at(*meet.first, walk_data::partner_history, 548), history_before) << "no visit recorded";
    ASSERT_EQ(meet.from_second.size(), 1u) << "the answering walker sent one packet";
    // The answerer refuses with 0x1C only when it is the one that remembers the partner, which is
    // when its own adjustment is set and both results are 5. Otherwise it has answered with its
    // identity, 0x12, and the result follows from that.
    EXPECT_EQ(meet.from_second[0].cmd, c.second_result == 5 && c.demo_result == 5 && c.second ? 0x1C : 0x12);
}

// A partner history that holds the owner of the demo walker (or of the second one) in record k.
Adjust met_before(bool the_second, u16 k) {
    return [the_second, k](u8* eeprom) {
        // A second machine is built only to borrow its owner: the 40 bytes from offset 16 of its
        // identity go to offset 8 of history record k, where the firmware compares them.
        std::unique_ptr<Machine> other = make_test_machine();
        load_demo_walker(*other);
        if (the_second) make_second_walker(other->eeprom);
        std::memcpy(eeprom + walk_data::partner_history + 548 * k + 8, other->eeprom + IDENTITY + 16, 40);
    };
}

// The two met-before cases use records 0 and 9, the ends of the ten-record history, so a search
// that stops short or looks only at the newest fails. In byte 91, the value 0x01 leaves bit 1, a
// companion walking, clear.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(
        RefusalCase{"kinds_differ", identity_byte(92, 2), {}, 3, 3},
        // The answering walker has no companion: it refuses with 4 and sends its identity, in
        // which the asker sees no companion either (3).
        RefusalCase{"responder_without_companion", {}, identity_byte(91, 0x01), 3, 4},
        RefusalCase{"asker_without_companion", identity_byte(91, 0x01), {}, 4, 3},
        // Only the answerer looks at byte 94: the asker goes on alone until the link is silent.
        RefusalCase{"asker_not_cleared_for_visits", identity_byte(94, 1), {}, 2, 3},
        RefusalCase{"responder_met_asker_newest", {}, met_before(false, 0), 5, 5},
        RefusalCase{"asker_met_responder_oldest", met_before(true, 9), {}, 5, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// The asker remembers the answerer: after the answer it refuses with 0x1C.
TEST(WalkerExchange, TheAskerRefusesAPartnerItMetBefore) {
    // Record 4 is in the middle of the history. The asker can only compare after the answer has
    // named the partner, so its identity has already gone out as 0x10.
    Meeting meet = meeting(met_before(true, 4), {});
    ASSERT_NO_FATAL_FAILURE(meet.meet());
    ASSERT_EQ(meet.from_first.size(), 2u);
    EXPECT_EQ(meet.from_first[0].cmd, 0x10);
    EXPECT_EQ(meet.from_first[1].cmd, 0x1C);
    EXPECT_EQ(ram_read(*meet.second, ram::ir_result), 5);
}

// ---- the present ----

struct PresentCase {
    const char* name;
    // These four values give D, the steps of both walkers together, with event steps counted ten
    // times. D picks the tier and the size of a watt present.
    u32 own_today, peer_today;
    u16 own_events, peer_events;
    bool slots_full;
    u16 watts_before;
    u8 tier_line;     // 44–48
    int item;         // −1: watts instead
    u16 watts_after;
    // The amount shown as given, which can be more than was added: at 9990 watts a present of 99
    // raises the total only to 9999.
    u8 watts_given;
};

class Present : public ::testing::TestWithParam<PresentCase> {};

// No second walker takes part. The test puts in place what a finished exchange leaves behind, the
// peer's summary and the pending command, and then runs only the end of the connection.
TEST_P(Present, FollowsTheStepsOfBothWalkers) {
    const PresentCase& c = GetParam();
    std::unique_ptr<Machine> m = walker(false);
    write_be32(*m, ram::today_steps, c.own_today);
    write_be16(*m, ram::event_steps, c.own_events);
    write_be16(*m, ram::watts, c.watts_before);
    // The peer's steps are stored high byte first: 1499 becomes 00 00 05 DB.
    for (int i = 0; i < 4; ++i) m->eeprom[SUMMARY_STORED + i] = static_cast<u8>(c.peer_today >> (24 - 8 * i));
    m->eeprom[SUMMARY_STORED + 4] = static_cast<u8>(c.peer_events >> 8);
    m->eeprom[SUMMARY_STORED + 5] = static_cast<u8>(c.peer_events);
    // There are ten slots of 4 bytes. A nonzero item id in the first two bytes marks a slot as
    // taken, so 07 at every fourth byte fills them all.
    for (u16 i = 0; i < 40; ++i) m->eeprom[walk_data::received_slots + i] = c.slots_full && i % 4 == 0 ? 0x07 : 0;
    std::vector<u8> slots_before = bytes_at(*m, walk_data::received_slots, 40);
    u8 journal_before = ram_read(*m, ram::journal_next);

    // The pending command tells end_connection that the exchange was completed, and so leads to a
    // visit with a present.
    device_write(*m, ram::ir_pending, ir::cmd::exchange_done);
    end_connection(*m);

    EXPECT_EQ(screen_state(*m), screen::peer_visit);
    EXPECT_EQ(ram_read(*m, peer_visit_ram::present_tier), c.tier_line);
    EXPECT_EQ(read_be16(*m, ram::watts), c.watts_after);
    // With the slots full the present is watts, and then neither the slots nor the journal may
    // change.
    if (c.item < 0) {
        EXPECT_EQ(ram_read(*m, peer_visit_ram::present_watts), c.watts_given);
        EXPECT_EQ(bytes_at(*m, walk_data::received_slots, 40), slots_before);
        EXPECT_EQ(ram_read(*m, ram::journal_next), journal_before) << "no journal entry for watts";
        return;
    }
    EXPECT_EQ(ram_read(*m, peer_visit_ram::present_watts), 0);
    EXPECT_EQ(ram_read(*m, peer_visit_ram::present_item), c.item);
    u16 item = route_item(*m, static_cast<u8>(c.item));
    // The slots were all empty, so the new item has to be in the first one.
    EXPECT_EQ(m->eeprom[walk_data::received_slots] << 8 | m->eeprom[walk_data::received_slots + 1], item);
    u16 entry = last_journal_entry(*m);
    EXPECT_EQ(m->eeprom[entry + 132], c.item + 1);
    EXPECT_EQ(m->eeprom[entry + 14] << 8 | m->eeprom[entry + 15], item);
    EXPECT_EQ(bytes_at(*m, entry + 128, 4), bytes_at(*m, SUMMARY_STORED, 4)) << "the peer's steps in the entry";
}

// D of 199 and 200 both give 1 watt, and 30000 gives 99. For items, 2499 and 2500 lie on either
// side of tiers 4 and 3, and 19999 and 20000 of tiers 1 and 0. Tier t holds items 2t and 2t + 1:
// more steps today here gives the first, as 1500 against 1000 gives item 6, and fewer or equal
// gives the second.
INSTANTIATE_TEST_SUITE_P(
    Table, Present,
    ::testing::Values(
        PresentCase{"d199_full_one_watt", 100, 99, 0, 0, true, 10, 48, -1, 11, 1},
        PresentCase{"d200_full_one_watt", 100, 100, 0, 0, true, 10, 48, -1, 11, 1},
        PresentCase{"d30000_full_99_watts", 15000, 15000, 0, 0, true, 10, 44, -1, 109, 99},
        PresentCase{"watts_held_at_9999", 15000, 15000, 0, 0, true, 9990, 44, -1, 9999, 99},
        PresentCase{"d2499_tier_4_fewer_here", 1000, 1499, 0, 0, false, 0, 48, 9, 0, 0},
        PresentCase{"d2500_tier_3_more_here", 1500, 1000, 0, 0, false, 0, 47, 6, 0, 0},
        PresentCase{"d20000_tier_0_equal", 10000, 10000, 0, 0, false, 0, 44, 1, 0, 0},
        PresentCase{"d19999_tier_1", 10000, 9999, 0, 0, false, 0, 45, 2, 0, 0},
        // Event steps count ten times, in 16 bits: (5000 + 2000) × 10 = 70000 → 4464, tier 3.
        PresentCase{"event_steps_wrap", 0, 0, 5000, 2000, false, 0, 47, 7, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every record moves one down, the oldest is lost and the received visit record is newest.
TEST(WalkerExchange, PartnerHistoryMovesDownByOne) {
    std::unique_ptr<Machine> m = walker(false);
    // Each record gets its own fill byte, 30 to 39, so the test can tell where it went.
    for (u16 k = 0; k < 10; ++k)
        std::memset(m->eeprom + walk_data::partner_history + 548 * k, 0x30 + k, 548);
    // The partner's visit record arrives at DC00, as the initiator's writes show. EE stands for it
    // here.
    std::memset(m->eeprom + 0xDC00, 0xEE, 548);
    device_write(*m, ram::ir_pending, ir::cmd::exchange_done);
    end_connection(*m);
    EXPECT_EQ(bytes_at(*m, walk_data::partner_history, 548), std::vector<u8>(548, 0xEE));
    // Record 1 must now hold 30 and record 9 must hold 38; the 39 of the oldest is gone. A move in
    // the wrong direction would spread one value over several records.
    for (u16 k = 1; k < 10; ++k)
        EXPECT_EQ(bytes_at(*m, static_cast<u16>(walk_data::partner_history + 548 * k), 548),
                  std::vector<u8>(548, static_cast<u8>(0x30 + k - 1)))
            << "record " << k;
}

// A meeting cut off in the middle leaves both walkers without a present or a visit.
TEST(WalkerExchange, AMeetingCutOffEndsWithoutAPresent) {
    Meeting meet = meeting();
    start_connect(*meet.first);
    for (int t = 0; t < 15; ++t) {
        meet.step(*meet.first, *meet.second, meet.from_first);
        meet.step(*meet.second, *meet.first, meet.from_second);
    }
    start_connect(*meet.second);
    // Eight packets from both sides together are far short of a full exchange, in which the
    // initiator alone sends 25, so the link breaks while transfers are under way.
    for (int t = 0; t < 2000 && meet.from_first.size() + meet.from_second.size() < 8; ++t) {
        meet.step(*meet.first, *meet.second, meet.from_first);
        meet.step(*meet.second, *meet.first, meet.from_second);
    }
    for (int t = 0; t < 200; ++t) {  // the link goes dark
        firmware_tick(*meet.first, 10);
        firmware_tick(*meet.second, 10);
        // Each walker's bytes are taken and dropped, so both keep running for 2 seconds without
        // hearing anything.
        take_ir_bytes(*meet.first);
        take_ir_bytes(*meet.second);
    }
    for (Machine* m : {meet.first.get(), meet.second.get()}) {
        EXPECT_FALSE(connecting(*m));
        EXPECT_EQ(ram_read(*m, ram::ir_result), 2);
        EXPECT_EQ(screen_state(*m), screen::comm_error);
        EXPECT_EQ(bytes_at(*m, walk_data::received_slots, 40), std::vector<u8>(40, 0));
    }
}

}  // namespace

namespace {

// Runs the walker on its own until the visit is at `step`, `redraws` redraws into it.
Frame visit_frame(Machine& m, u8 step, u8 redraws) {
    // The position is checked before each tick, so a visit that is already there is not moved on.
    // The visit runs forward, so callers must ask for the steps in rising order.
    for (int t = 0; t < 2000; ++t) {
        if (ram_read(m, ram::screen_step) == step && ram_read(m, peer_visit_ram::step_redraws) == redraws) break;
        firmware_tick(m, 10);
    }
    EXPECT_EQ(screen_state(m), screen::peer_visit);
    EXPECT_EQ(ram_read(m, ram::screen_step), step);
    Frame frame{};
    std::copy(m.frame, m.frame + FRAME_SIZE, frame.begin());
    return frame;
}

// Each walker shows the other's companion with its name, then the present. The two-program
// test compares its screenshots with the same images.
TEST(WalkerExchange, VisitScreensShowTheOthersCompanion) {
    Meeting meet = meeting();
    ASSERT_NO_FATAL_FAILURE(meet.meet());
    struct Walker {
        const char* name;
        // Only a reference: the machines belong to the meeting, which has to outlive this loop.
        Machine& machine;
    };
    for (Walker w : {Walker{"demo", *meet.first}, Walker{"second", *meet.second}}) {
        SCOPED_TRACE(w.name);
        std::string prefix = std::string(w.name) + "_visit_";
        expect_golden_frame("exchange", prefix + "step1", visit_frame(w.machine, 1, 4));
        expect_golden_frame("exchange", prefix + "step3", visit_frame(w.machine, 3, 4));
        expect_golden_frame("exchange", prefix + "step4", visit_frame(w.machine, 4, 4));
    }
}

}  // namespace

namespace {

// Answers and acknowledgements that no transfer asked for change nothing: the transfer state
// left by an earlier connection points nowhere the peer may write to.
TEST(WalkerExchange, UnaskedAnswersWriteNothing) {
    std::unique_ptr<PipedWalker> w = piped_demo_walker();
    Machine& m = *w->machine;
    // This state is set before the connection starts, so it is there when the unasked packets
    // arrive. A walker that trusted it would write the reply to 0300.
    write_be16(m, ram::ir_transfer + 1, 0x0040);  // a stale transfer: 64 bytes left …
    write_be16(m, ram::ir_transfer + 5, 0x0300);  // … to the pictures
    // The whole EEPROM is kept, so a write to any address shows up, not just one at the stale
    // target.
    std::vector<u8> before(m.eeprom, m.eeprom + EEPROM_SIZE);
    start_connect(m);
    ASSERT_TRUE(w->peer.connect(2000).get());
    w->peer.send(ir::cmd::read_reply, 0x02, std::vector<u8>(16, 0x77));
    w->peer.send(ir::cmd::write_ack, 0x02);
    w->run_ms(50);
    EXPECT_TRUE(w->pipe.receive(0).empty()) << "no reply";
    // The packets are ignored, and the connection has to stay open after them.
    EXPECT_TRUE(connecting(m));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m.eeprom));
    w->peer.end();
    w->run_ms(50);
}

}  // namespace
