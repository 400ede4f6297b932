// A peer (the peer library over the in-process byte pipe) drives the demo walker through every
// command: the reply of each, what it writes to the EEPROM and RAM, and the screen the end
// of the connection leaves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/infrared/connection_end.h"
#include "firmware/infrared/connection_loop.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/journal/walk_data.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/timing/power_states.h"
#include "firmware/timing/time_base.h"
#include "firmware/ui/connect_screen.h"
#include "peer/page_compression.h"
#include "support/golden_frames.h"
#include "support/ir_wiring.h"
#include "support/piped_walker_test.h"
#include "support/test_machine.h"

namespace {

// Lies outside 0x00 to 0xFF, so no real reply code can be mistaken for silence. This is why the
// reply field is an int and not a u8.
constexpr int NO_REPLY = -1;

// Base of the suites below. A test usually goes through connect(), some peer calls and then
// finish(), or settle() alone when the command itself ends the connection. RAM and EEPROM are read
// directly from m, so the checks do not depend on the peer's own read commands.
class PeerDrivesWalker : public PipedWalkerTest {
protected:
    PeerSession& peer() { return walker->peer; }
    // The ASSERT only returns from this helper, not from the test that called it. Callers
    // therefore wrap it in ASSERT_NO_FATAL_FAILURE; without that, a test would run on with no
    // connection.
    void connect() {
        start_connect(*m);
        ASSERT_TRUE(peer().connect(2000).get());
    }
    // Judged by the main mode in RAM, so it shows the walker's own view of the connection and not
    // the peer's.
    bool connecting() const { return read_be16(*m, ram::main_mode) == MODE_CONNECTION; }
    // Lets the walker take a packet that has no reply.
    void settle() { walker->run_ms(30); }
    // The end of a connection the peer leaves open.
    void finish() {
        // Some commands have already ended the connection by now, and then no end packet is sent.
        // Both paths settle before the mode is checked, which gives the walker time to leave the
        // connection.
        if (connecting()) peer().end();
        settle();
        ASSERT_FALSE(connecting());
    }
    u8 eeprom(u16 address) const { return m->eeprom[address]; }
    // The second pointer is one past the last byte. Since count is a u16, the longest run is
    // 0xFFFF bytes: eeprom_bytes(0, 0xFFFF) covers 0x0000 to 0xFFFE and leaves out the last
    // address.
    std::vector<u8> eeprom_bytes(u16 address, u16 count) const { return {m->eeprom + address, m->eeprom + address + count}; }
    u8 ram(u16 address) const { return ram_read(*m, address); }

    // A 104-byte peer record with a day-start hour and a clock.
    static std::vector<u8> peer_record(u8 day_start_byte, u32 clock, u8 event = 0) {
        std::vector<u8> record(104, 0);
        // Bytes 0 to 15 become 0x30 to 0x3F, each telling its own position. Later checks look for
        // 0x33, the value of byte 3, to see that the record arrived.
        for (int i = 0; i < 16; ++i) record[i] = static_cast<u8>(0x30 + i);
        record[90] = event;
        // The hour sits in the upper five bits: hour 6 is passed as 6 << 3, which is 48.
        record[91] = day_start_byte;
        // The clock goes in big-endian, highest byte first. A clock of zero tells the walker to
        // keep its own.
        record[96] = static_cast<u8>(clock >> 24);
        record[97] = static_cast<u8>(clock >> 16);
        record[98] = static_cast<u8>(clock >> 8);
        record[99] = static_cast<u8>(clock);
        return record;
    }
};

// ---- every command: its reply, whether it ends the connection, and the screen after the end ----

struct CommandCase {
    // Becomes the last part of the gtest name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    u8 cmd;
    u8 extra;
    std::vector<u8> payload;
    int reply;  // NO_REPLY when the walker stays silent
    // This and reply_length are compared only when a reply is expected; the silent rows just hold
    // 0 here.
    u8 reply_extra;
    std::size_t reply_length;
    // True when the walker leaves the connection on its own after the command. False means it
    // stays connected until finish() sends the end.
    bool ends_at_once;
    u8 screen_after;  // screen state once the connection is over
    // The value of ir_result after the end. In the table it is non-zero exactly in the rows that
    // finish on the error screen.
    u8 result_after;
};

std::vector<u8> bytes(std::size_t count, u8 value) { return std::vector<u8>(count, value); }
// The clock bytes stay zero, so with the 0xFF below such a record changes neither the clock nor
// the day start and carries just the event number.
std::vector<u8> event_record(u8 event) {
    std::vector<u8> record(104, 0);
    record[90] = event;
    record[91] = 0xFF;  // leaves the day start alone
    return record;
}

class EveryCommand : public PeerDrivesWalker, public ::testing::WithParamInterface<CommandCase> {};

// Runs one table row from connection to final screen. The order matters: the reply comes first,
// then whether the walker is still connected, and the screen and result only after finish(),
// because many commands take effect on the screen at the end.
TEST_P(EveryCommand, RepliesAndLeavesTheScreenOfItsEnd) {
    const CommandCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connect());
    if (c.reply == NO_REPLY) {
        // Uses send() and not call(), since there is no reply to wait for. The settle() before the
        // pipe is read gives the walker time to answer, so an unexpected reply would show up.
        peer().send(c.cmd, c.extra, c.payload);
        settle();
        EXPECT_TRUE(walker->pipe.receive(0).empty()) << "no reply";
    } else {
        std::optional<PeerPacket> reply = peer().call(c.cmd, c.extra, c.payload).get();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->cmd, c.reply);
        EXPECT_EQ(reply->extra, c.reply_extra);
        EXPECT_EQ(reply->payload.size(), c.reply_length);
    }
    // A command may answer first and leave the connection afterwards, so the walker gets time to
    // do so before the mode is read.
    settle();
    EXPECT_EQ(connecting(), !c.ends_at_once);
    ASSERT_NO_FATAL_FAILURE(finish());
    EXPECT_EQ(screen_state(*m), c.screen_after);
    EXPECT_EQ(ram(ram::ir_result), c.result_after);
    EXPECT_EQ(m->events_held, 0);
}

const u8 HOME = screen::home, ERROR = screen::comm_error, ARRIVAL = screen::comm_arrival, DEPARTURE = screen::comm_departure,
         GIFT = screen::comm_gift;

// Rows follow the field order of CommandCase. Neighbouring rows mark the limits: a read of 16
// bytes is answered with 16, a read of 129 gets silence; the motion limits need extra 1 and eight
// bytes, and extra 2 or seven bytes get silence. Silence alone does not mean the connection ended:
// a refused read leaves it open, while the abort codes close it with result 3. The reply code can
// differ from the command, as with 0x2C, answered by 0x2A.
INSTANTIATE_TEST_SUITE_P(
    Table, EveryCommand,
    ::testing::Values(
        CommandCase{"page_raw", 0x00, 0xD7, bytes(128, 0x5A), 0x04, 0xD7, 0, false, HOME, 0},
        CommandCase{"page_compressed", 0x80, 0xD7, compress_page(bytes(128, 0x21).data(), 128), 0x04, 0xD7, 0, false, HOME, 0},
        CommandCase{"bytes_empty", 0x02, 0xD8, {}, 0x04, 0xD8, 0, false, HOME, 0},
        CommandCase{"bytes_upper_half", 0x82, 0xD8, bytes(5, 0x11), 0x04, 0xD8, 0, false, HOME, 0},
        CommandCase{"exchange_ack", 0x04, 0x02, {}, NO_REPLY, 0, 0, false, HOME, 0},
        CommandCase{"ram_one_byte", 0x06, 0xFA, {0x00}, 0x06, 0xFA, 0, false, HOME, 0},
        CommandCase{"ram_write", 0x06, 0xFA, {0x00, 1, 2, 3}, 0x06, 0xFA, 0, false, HOME, 0},
        CommandCase{"eeprom_write", 0x0A, 0xD9, {0x10, 7, 8, 9}, 0x04, 0xD9, 0, false, HOME, 0},
        CommandCase{"eeprom_write_without_payload", 0x0A, 0xD9, {}, NO_REPLY, 0, 0, false, HOME, 0},
        CommandCase{"read_zero", 0x0C, 0x02, {0x8F, 0x00, 0}, 0x0E, 0x02, 0, false, HOME, 0},
        CommandCase{"read_sixteen", 0x0C, 0x02, {0x8F, 0x00, 16}, 0x0E, 0x02, 16, false, HOME, 0},
        CommandCase{"read_too_much", 0x0C, 0x02, {0x8F, 0x00, 129}, NO_REPLY, 0, 0, false, HOME, 0},
        CommandCase{"exchange_refused", 0x1C, 0x02, {}, NO_REPLY, 0, 0, true, ERROR, 5},
        CommandCase{"identity", 0x20, 0x02, {}, 0x22, 0x02, 104, false, HOME, 0},
        CommandCase{"ping", 0x24, 0x02, {}, 0x26, 0x02, 0, false, HOME, 0},
        CommandCase{"full_reset", 0x2A, 0x02, {}, 0x2A, 0x02, 40, false, HOME, 0},
        CommandCase{"partial_reset", 0x2C, 0x02, {}, 0x2A, 0x02, 40, false, HOME, 0},
        CommandCase{"peer_record_32", 0x32, 0x02, event_record(0), 0x34, 0x02, 0, false, HOME, 0},
        CommandCase{"peer_record_40", 0x40, 0x02, event_record(0), 0x42, 0x02, 0, false, HOME, 0},
        CommandCase{"peer_record_52", 0x52, 0x02, event_record(0), 0x54, 0x02, 0, false, HOME, 0},
        CommandCase{"abort_36", 0x36, 0x02, {}, NO_REPLY, 0, 0, true, ERROR, 3},
        CommandCase{"abort_44", 0x44, 0x02, {}, NO_REPLY, 0, 0, true, ERROR, 3},
        CommandCase{"abort_56", 0x56, 0x02, {}, NO_REPLY, 0, 0, true, ERROR, 3},
        CommandCase{"abort_64", 0x64, 0x02, {}, NO_REPLY, 0, 0, true, ERROR, 3},
        CommandCase{"abort_d8", 0xD8, 0x02, {}, NO_REPLY, 0, 0, true, ERROR, 3},
        CommandCase{"start_walk", 0x38, 0x02, {}, 0x38, 0x02, 0, false, ARRIVAL, 0},
        CommandCase{"end_walk", 0x4E, 0x02, {}, 0x50, 0x02, 0, true, DEPARTURE, 0},
        CommandCase{"start_walk_clearing_specials", 0x5A, 0x02, {}, 0x5A, 0x02, 0, true, ARRIVAL, 0},
        CommandCase{"peer_record_with_identity", 0x60, 0x02, event_record(0), 0x62, 0x02, 0, false, HOME, 0},
        CommandCase{"clear_walk", 0x66, 0x02, {}, 0x68, 0x02, 0, false, DEPARTURE, 0},
        CommandCase{"refuse_9c", 0x9C, 0x02, {}, 0x9C, 0x02, 0, true, ERROR, 7},
        CommandCase{"refuse_9e", 0x9E, 0x02, {}, 0x9E, 0x02, 0, true, ERROR, 7},
        CommandCase{"event_offer_a0", 0xA0, 0x02, event_record(0), 0xA0, 0x02, 17, false, HOME, 0},
        CommandCase{"event_offer_ae", 0xAE, 0x02, event_record(9), 0xAE, 0x02, 17, false, HOME, 0},
        CommandCase{"gift_flag_b8", 0xB8, 0x02, {}, 0xC8, 0x02, 0, true, GIFT, 0},
        CommandCase{"gift_flag_be", 0xBE, 0x02, {}, 0xCE, 0x02, 0, true, GIFT, 0},
        CommandCase{"special_gift_c0", 0xC0, 0x02, {}, 0xC0, 0x02, 0, true, GIFT, 0},
        CommandCase{"special_gift_c6", 0xC6, 0x02, {}, 0xC6, 0x02, 0, true, GIFT, 0},
        CommandCase{"special_gift_d2", 0xD2, 0x02, {}, 0xC2, 0x02, 0, true, GIFT, 0},
        CommandCase{"factory_setup", 0xF0, 0x02, bytes(113, 0x00), 0xF0, 0x02, 40, false, screen::self_test, 0},
        CommandCase{"end", 0xF4, 0x02, {}, NO_REPLY, 0, 0, true, HOME, 0},
        CommandCase{"motion_limits", 0xFE, 0x01, bytes(8, 3), 0xFE, 0x02, 0, false, screen::motion_test, 0},
        CommandCase{"motion_limits_wrong_extra", 0xFE, 0x02, bytes(8, 3), NO_REPLY, 0, 0, false, HOME, 0},
        CommandCase{"motion_limits_seven_bytes", 0xFE, 0x01, bytes(7, 3), NO_REPLY, 0, 0, false, HOME, 0},
        CommandCase{"unknown_even_code", 0x70, 0x02, {}, NO_REPLY, 0, 0, false, HOME, 0},
        // An identity of no walker that may visit: refused with this walker's identity, result 3.
        CommandCase{"exchange_identity_incompatible", 0x10, 0x02, bytes(104, 0), 0x12, 0x02, 104, true, ERROR, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what the commands write ----

TEST_F(PeerDrivesWalker, PagesAreWrittenRawOrExpanded) {
    ASSERT_NO_FATAL_FAILURE(connect());
    std::vector<u8> raw(128), packed(128);
    // The raw page has 128 different values, since i * 7 does not repeat modulo 256 within that
    // range, so a shifted byte would be noticed. The second page is 64 zeros and then the
    // repeating group C3 18 18 18, which leaves plenty to compress.
    for (int i = 0; i < 128; ++i) {
        raw[i] = static_cast<u8>(i * 7);
        packed[i] = static_cast<u8>(i < 64 ? 0x00 : (i % 4 == 0 ? 0xC3 : 0x18));
    }
    ASSERT_TRUE(peer().write_page(0xD700, raw.data(), false).get());
    ASSERT_TRUE(peer().write_page(0xD780, packed.data(), true).get());
    EXPECT_EQ(eeprom_bytes(0xD700, 128), raw);
    EXPECT_EQ(eeprom_bytes(0xD780, 128), packed);
    // The EEPROM would look the same had the page gone raw, so the packet still in RAM is checked
    // instead. The page itself has 0 at index 1, so 128 cannot be its plain content.
    EXPECT_EQ(ram(ram::ir_payload + 1), 128) << "the page went compressed";
}

TEST_F(PeerDrivesWalker, HalfPageAndEepromWritesLandWhereTheyAreAddressed) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // 0xD880 is the upper half of the 256 bytes at 0xD800, the half written with command 0x82 in
    // the table above.
    ASSERT_TRUE(peer().write_half_page(0xD880, {1, 2, 3}).get());
    EXPECT_EQ(eeprom_bytes(0xD880, 3), (std::vector<u8>{1, 2, 3}));
    // The run is longer than one packet can carry and starts off any round boundary. It covers
    // 0xD90B to 0xDA36 and so crosses 0xDA00, which tests how the pieces are split and addressed.
    std::vector<u8> long_run(300);
    for (std::size_t i = 0; i < long_run.size(); ++i) long_run[i] = static_cast<u8>(i ^ 0x5A);
    ASSERT_TRUE(peer().write_eeprom(0xD90B, long_run).get());
    EXPECT_EQ(eeprom_bytes(0xD90B, 300), long_run);
    // Reads the same range back through the protocol. The direct check above has already shown
    // that the write was right, so a mismatch here points at the read.
    std::optional<std::vector<u8>> back = peer().read_eeprom(0xD90B, 300).get();
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, long_run);
}

TEST_F(PeerDrivesWalker, RamWritesOutsideDeviceRamAreLost) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // Taken after connecting, so that whatever the connection itself stores is already in the
    // snapshot and only the RAM writes lie between the two comparisons.
    std::vector<u8> before = eeprom_bytes(0, 0xFFFF);
    ASSERT_TRUE(peer().write_ram(0xFA00, {0xAB, 0xCD}).get());
    EXPECT_EQ(ram(0xFA00), 0xAB);
    EXPECT_EQ(ram(0xFA01), 0xCD);
    ASSERT_TRUE(peer().write_ram(0xFF7E, {1, 2, 3, 4}).get());  // runs off the end of RAM
    // Of the four bytes, 1 and 2 land at 0xFF7E and 0xFF7F; 3 and 4 fall past the end. The walker
    // still answers the command.
    EXPECT_EQ(ram(0xFF7F), 2);
    // 0x1000 is no RAM address but is a valid EEPROM one. The comparison below shows that the
    // bytes did not end up there, and the read of 0xFF that they were not kept elsewhere at that
    // address.
    ASSERT_TRUE(peer().write_ram(0x1000, {9, 9, 9}).get());
    EXPECT_EQ(eeprom_bytes(0, 0xFFFF), before);
    EXPECT_EQ(device_read(*m, 0x1000), 0xFF);
}

TEST_F(PeerDrivesWalker, TheIdentityCarriesTheLifetimeStepsAndTheWattsAreCopied) {
    write_be32(*m, ram::lifetime_steps, 123456);
    write_be16(*m, ram::watts, 0x0321);
    ASSERT_NO_FATAL_FAILURE(connect());
    std::optional<std::vector<u8>> identity = peer().read_identity().get();
    ASSERT_TRUE(identity);
    // The last four of the 104 bytes are the step count, big-endian: 123456 is 0x0001E240, so they
    // read 00 01 E2 40. The first 100 are the stored identity, checked next.
    EXPECT_EQ((*identity)[100] << 24 | (*identity)[101] << 16 | (*identity)[102] << 8 | (*identity)[103], 123456);
    EXPECT_EQ(std::vector<u8>(identity->begin(), identity->begin() + 100), eeprom_bytes(0x00ED, 100));
    // The watts are stored high byte first, so 0x0321 becomes 03 and then 21.
    EXPECT_EQ(eeprom(0xCE8A), 0x03);
    EXPECT_EQ(eeprom(0xCE8B), 0x21);
    EXPECT_EQ(eeprom_bytes(0x0156, 24), std::vector<u8>(m->ram + 0, m->ram + 24)) << "status block stored";
}

struct PeerRecordCase {
    const char* name;
    // Raw byte 91 of the record, not the hour itself.
    u8 day_start_byte;
    u32 clock;
    u8 day_start_after;  // BCD; 0xEE: unchanged
    bool clock_set;
};

class PeerRecord : public PeerDrivesWalker, public ::testing::WithParamInterface<PeerRecordCase> {};

TEST_P(PeerRecord, SetsTheDayStartAndTheClockWhenGiven) {
    const PeerRecordCase& c = GetParam();
    // 0xEE is not a valid BCD hour, so if it is still there afterwards the walker did not write
    // the day start.
    device_write(*m, ram::day_start_hour, 0xEE);
    u32 clock_before = read_be32(*m, ram::clock_seconds);
    ASSERT_NO_FATAL_FAILURE(connect());
    // There is no finish() in this test: the day start and the clock must be set while the
    // connection is still open.
    ASSERT_TRUE(peer().send_peer_record(0x32, peer_record(c.day_start_byte, c.clock)).get());
    EXPECT_EQ(ram(ram::day_start_hour), c.day_start_after);
    if (c.clock_set) {
        EXPECT_EQ(read_be32(*m, ram::clock_seconds), c.clock);
        // Each row that sets the clock uses a time between 10:00 and 11:00, so one BCD hour fits
        // them all. In the first row, 3 days, 10 hours and 5 seconds give 0x10.
        EXPECT_EQ(m->clock_hour, 0x10);
    } else {
        EXPECT_EQ(read_be32(*m, ram::clock_seconds), clock_before);
    }
    EXPECT_EQ(ram(ram::peer_record + 3), 0x33);
}

// 23 << 3 | 3 is 187 and still gives hour 23, so the low three bits do not count. 200 >> 3 is 25,
// which is no hour of the day: the day start stays at 0xEE while the clock from the same record is
// still set.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeerRecord,
    ::testing::Values(PeerRecordCase{"hour_6_and_clock", 6 << 3, 86400 * 3 + 10 * 3600 + 5, 0x06, true},
                      PeerRecordCase{"hour_23", 23 << 3 | 3, 86400 + 10 * 3600, 0x23, true},
                      PeerRecordCase{"no_clock", 12 << 3, 0, 0x12, false},
                      PeerRecordCase{"day_start_byte_200_left_alone", 200, 10 * 3600, 0xEE, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeerDrivesWalker, AWalkStartsWithTheStagedDataAndThePeersRecord) {
    // Stage a companion record different from the current one, as a peer does before 0x38.
    ASSERT_NO_FATAL_FAILURE(connect());
    // Copies the current companion record and changes one byte, so the staged page is valid data
    // that can still be told apart after the commit.
    std::vector<u8> staged = eeprom_bytes(0x8F00, 128);
    staged[0] = 0x77;
    ASSERT_TRUE(peer().write_page(0xD700, staged.data(), true).get());
    // 0xFF and a zero clock leave the time settings alone; what matters here is the run 0x30 to
    // 0x3F at the start, which has to reach the identity.
    ASSERT_TRUE(peer().send_peer_record(0x52, peer_record(0xFF, 0)).get());
    ASSERT_TRUE(peer().start_walk().get());
    ASSERT_NO_FATAL_FAILURE(finish());
    EXPECT_EQ(screen_state(*m), screen::comm_arrival);
    EXPECT_EQ(ram(ram::screen_sub), 0);
    EXPECT_EQ(eeprom(0x8F00), 0x77) << "staged data committed";
    EXPECT_TRUE(ram_bit(*m, ram::activity_flags, ACTIVITY_REGISTERED | ACTIVITY_COMPANION_WALKS));
    EXPECT_EQ(read_be32(*m, ram::hour_count), 0u);
    EXPECT_EQ(eeprom(0x00ED + 3), 0x33) << "identity bytes 0–15 from the peer";
    EXPECT_EQ(eeprom(walk_data::journal_kind_bytes), 25) << "the walk start is journalled";
}

TEST_F(PeerDrivesWalker, APendingWalkStartsEvenWhenTheConnectionFallsSilent) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(peer().start_walk().get());
    // The peer sends nothing more, not even an end. finish() would not do here, because it sends
    // the end packet whenever the connection is still open.
    walker->run_ms(300);
    ASSERT_FALSE(connecting());
    // The result records the lost connection, yet the screen is the arrival and not the error: the
    // accepted walk start takes precedence.
    EXPECT_EQ(ram(ram::ir_result), IR_RESULT_LOST);
    EXPECT_EQ(screen_state(*m), screen::comm_arrival);
}

TEST_F(PeerDrivesWalker, TheWalkEndClearsTheCompanionAndTheWalkRecords) {
    // Starts from a non-zero value, so that the zero found afterwards proves the walk end cleared
    // it.
    write_be16(*m, ram::watts, 50);
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(peer().end_walk().get());
    // The walk end closes the connection by itself, so settling is enough and no end packet is
    // sent.
    settle();
    ASSERT_FALSE(connecting());
    EXPECT_EQ(screen_state(*m), screen::comm_departure);
    EXPECT_EQ(ram(ram::screen_sub), 5);
    EXPECT_FALSE(ram_bit(*m, ram::activity_flags, ACTIVITY_COMPANION_WALKS));
    EXPECT_TRUE(ram_bit(*m, ram::activity_flags, ACTIVITY_REGISTERED));
    EXPECT_EQ(read_be16(*m, ram::watts), 0);
    // Only bits 1 and 2 of identity byte 91 have to be clear; the other bits may hold anything.
    EXPECT_EQ(eeprom(0x00ED + 91) & 0x06, 0);
    EXPECT_EQ(eeprom_bytes(0x00ED + 4, 4), bytes(4, 0));
    EXPECT_EQ(eeprom_bytes(0x8F00, 16), bytes(16, 0));
    EXPECT_EQ(eeprom_bytes(0xCE8C, 0x64), bytes(0x64, 0));
    EXPECT_EQ(eeprom_bytes(0xB800, 0x6C8), bytes(0x6C8, 0));
    // Checks the first byte of each of 24 records that lie 136 bytes apart, from 0xCF90 to 0xDBC8.
    for (int k = 0; k < 24; ++k) EXPECT_EQ(eeprom(static_cast<u16>(0xCF90 + 136 * k)), 0) << k;
}

TEST_F(PeerDrivesWalker, ClearingAWalkEmptiesTheSlotsAndTheWatts) {
    write_be16(*m, ram::watts, 50);
    // Plants a non-zero byte in the range that the walk-end test expects cleared, so the zero
    // checked below cannot have been there from the start.
    m->eeprom[0xCE8C] = 0x12;
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(peer().clear_walk().get());
    ASSERT_NO_FATAL_FAILURE(finish());
    EXPECT_EQ(screen_state(*m), screen::comm_departure);
    // Both ways of ending a walk show the departure screen; the sub-state tells them apart, 6 here
    // and 5 after a walk end.
    EXPECT_EQ(ram(ram::screen_sub), 6);
    EXPECT_EQ(read_be16(*m, ram::watts), 0);
    EXPECT_EQ(eeprom(0xCE8C), 0);
}

struct ResetCase {
    const char* name;
    bool full;
    // Tells the two kinds apart: a full reset sets the lifetime steps to 0, a partial one keeps
    // the 5000 written before.
    u32 lifetime_after;
};

class Reset : public PeerDrivesWalker, public ::testing::WithParamInterface<ResetCase> {};

// The reply comes at once but the reset waits for the end of the connection, so the step count is
// checked on both sides of finish(). Settings that differ from the reset's are written first, to
// show that the new ones reach the sound level and the display and not just memory.
TEST_P(Reset, RunsAtTheEndAndReturnsHomeWithTheSettingsApplied) {
    write_be32(*m, ram::lifetime_steps, 5000);
    device_write(*m, ram::settings_byte, 0x00);  // sound off, contrast 0
    ASSERT_NO_FATAL_FAILURE(connect());
    std::optional<std::vector<u8>> owner = peer().request_reset(GetParam().full).get();
    ASSERT_TRUE(owner);
    EXPECT_EQ(*owner, eeprom_bytes(0x0083, 40));
    EXPECT_EQ(read_be32(*m, ram::lifetime_steps), 5000u) << "nothing before the end";
    ASSERT_NO_FATAL_FAILURE(finish());
    EXPECT_EQ(screen_state(*m), screen::home);
    EXPECT_FALSE(ram_bit(*m, ram::activity_flags, ACTIVITY_REGISTERED));
    EXPECT_EQ(read_be32(*m, ram::lifetime_steps), GetParam().lifetime_after);
    EXPECT_EQ(read_be16(*m, ram::event_seconds), 3600);
    EXPECT_EQ(ram(ram::sound_level), 2) << "the reset's settings apply";
    // The expected contrast is 4 on top of the base held in RAM, cut to eight bits as the display
    // value is.
    EXPECT_EQ(m->lcd.contrast, static_cast<u8>(4 + ram(ram::contrast_base)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Reset, ::testing::Values(ResetCase{"full", true, 0}, ResetCase{"partial", false, 5000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GiftCase {
    const char* name;
    u8 cmd;
    u8 flags_set;  // event_flags bits the command sets
    u8 gift_kind;
};

class Gift : public PeerDrivesWalker, public ::testing::WithParamInterface<GiftCase> {};

TEST_P(Gift, SetsItsFlagsAndShowsItsKind) {
    const GiftCase& c = GetParam();
    // With the flags cleared first, an exact comparison shows both that the command sets its bits
    // and that it sets no others.
    m->eeprom[walk_data::event_flags] = 0;
    ASSERT_NO_FATAL_FAILURE(connect());
    std::optional<PeerPacket> reply = peer().call(c.cmd, 2, {}).get();
    ASSERT_TRUE(reply);
    settle();
    EXPECT_FALSE(connecting());
    EXPECT_EQ(eeprom(walk_data::event_flags), c.flags_set);
    EXPECT_EQ(screen_state(*m), screen::comm_gift);
    EXPECT_EQ(ram(ram::screen_vars), c.gift_kind);
}

// The codes from B8 to C6 set one bit each. The D codes set all four low bits as well as the bit
// of a C code, and show the same kind as that code: D0 gives 0x10 | 0x0F = 0x1F with the kind of
// C0, D2 pairs with C2 and D6 with C6.
INSTANTIATE_TEST_SUITE_P(
    Codes, Gift,
    ::testing::Values(GiftCase{"b8", 0xB8, 0x01, 4}, GiftCase{"ba", 0xBA, 0x02, 5}, GiftCase{"bc", 0xBC, 0x04, 6},
                      GiftCase{"be", 0xBE, 0x08, 7}, GiftCase{"c0", 0xC0, 0x10, 3}, GiftCase{"c2", 0xC2, 0x20, 0},
                      GiftCase{"c4", 0xC4, 0x40, 2}, GiftCase{"c6", 0xC6, 0x80, 1}, GiftCase{"d0", 0xD0, 0x1F, 3},
                      GiftCase{"d2", 0xD2, 0x2F, 0}, GiftCase{"d6", 0xD6, 0x8F, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeerDrivesWalker, ASpecialGiftMarksTheOfferedEventAndTheLastOneTheRouteVariant) {
    // Clears bit 0 beforehand, because the gift is expected to set it.
    device_write(*m, ram::settings_byte, static_cast<u8>(ram(ram::settings_byte) & ~1));
    ASSERT_NO_FATAL_FAILURE(connect());
    // The gift command carries no event number, so the record must come first: the walker marks
    // the event named there, in byte 90.
    ASSERT_TRUE(peer().send_peer_record(0x52, event_record(13)).get());
    ASSERT_TRUE(peer().give_special_gift(0xC6).get());
    settle();
    // The flags are packed eight to a byte, lowest bit first: 13 / 8 is 1 and 13 % 8 is 5.
    EXPECT_NE(eeprom(0x00ED + 56 + 1) & (1 << 5), 0) << "event 13: bit 5 of flag byte 1";
    EXPECT_EQ(ram(ram::settings_byte) & 1, 1);
    EXPECT_EQ(m->eeprom[0x0156 + 23], ram(ram::settings_byte)) << "status block stored";
}

TEST_F(PeerDrivesWalker, AnEventOfferIsRefusedOnceTheEventWasReceived) {
    u8 event = 13;
    ASSERT_NO_FATAL_FAILURE(connect());
    std::optional<PeerPacket> first = peer().offer_event(0xA4, event_record(event)).get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cmd, 0xA4);
    // The 17 bytes of the reply are 16 bytes of event flags followed by the number of the offered
    // event.
    EXPECT_EQ(first->payload[16], event);
    // Completing the gift is what marks event 13 as received. It also closes the connection, so
    // the second offer needs a new one.
    ASSERT_TRUE(peer().give_special_gift(0xC0).get());
    settle();

    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(peer().send_peer_record(0x60, event_record(0)).get());  // reads the identity into RAM
    std::optional<PeerPacket> again = peer().offer_event(0xA4, event_record(event)).get();
    ASSERT_TRUE(again);
    // The refusal comes under its own code, 0x9E, and not as silence, so the peer can tell it from
    // a lost packet.
    EXPECT_EQ(again->cmd, 0x9E);
    EXPECT_EQ(again->payload.size(), 17u);
    EXPECT_EQ(again->payload[1] & (1 << 5), 1 << 5) << "the walker's flags as they were read";
    settle();
    EXPECT_FALSE(connecting());
    EXPECT_EQ(ram(ram::ir_result), IR_RESULT_EVENT_RECEIVED_BEFORE);
    EXPECT_EQ(screen_state(*m), screen::comm_error);
}

TEST_F(PeerDrivesWalker, EventZeroIsAlwaysAccepted) {
    m->eeprom[0x00ED + 56] |= 1;  // flag 0 set: never tested
    ASSERT_NO_FATAL_FAILURE(connect());
    std::optional<PeerPacket> reply = peer().offer_event(0xA4, event_record(0)).get();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cmd, 0xA4);
    // An accepted offer leaves the connection open for the gift that follows, whereas a refusal
    // closes it.
    EXPECT_TRUE(connecting());
}

struct SetupCase {
    const char* name;
    u8 mode;
    bool script_differs;
    u8 screen_step_after;  // 1: matches or written, 0: differs (mode 1)
    // The value of ir_pending while the connection is still open: 0xE0 for mode 3, which also asks
    // for a full reset, and 0xF0 for the other modes.
    u8 pending;
};

class FactorySetup : public PeerDrivesWalker, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(FactorySetup, WritesTheRecordsAndRemembersTheAction) {
    const SetupCase& c = GetParam();
    // Layout of the 113 bytes: 0 to 39 the owner data, 40 to 103 the script, 104 to 111 the motion
    // limits, and 112 the mode.
    std::vector<u8> setup(113, 0);
    for (int i = 0; i < 40; ++i) setup[i] = static_cast<u8>(0x40 + i);
    // Starts from the walker's own script, so that it matches unless the next line flips one byte.
    // XOR with 0xFF changes a byte whatever its value.
    for (int i = 0; i < 64; ++i) setup[40 + i] = m->eeprom[0x00AC + i];
    if (c.script_differs) setup[40 + 5] ^= 0xFF;
    for (int i = 0; i < 8; ++i) setup[104 + i] = static_cast<u8>(i + 1);
    setup[112] = c.mode;
    ASSERT_NO_FATAL_FAILURE(connect());
    std::optional<std::vector<u8>> owner = peer().factory_setup(setup).get();
    ASSERT_TRUE(owner);
    // The reply holds the new owner data and not the previous one, so the records are written
    // before the walker answers.
    EXPECT_EQ(*owner, std::vector<u8>(setup.begin(), setup.begin() + 40));
    EXPECT_EQ(eeprom_bytes(0x0083, 40), *owner);
    EXPECT_EQ(eeprom_bytes(0x0183, 40), *owner);
    EXPECT_EQ(eeprom_bytes(0x0008, 8), std::vector<u8>(setup.begin() + 104, setup.begin() + 112));
    EXPECT_EQ(ram(ram::screen_step), c.screen_step_after);
    EXPECT_EQ(ram(ram::ir_pending), c.pending);
    bool script_written = c.mode == 0 || c.mode == 3;
    // Both sides are booleans. The stored byte must equal the sent one if the script was written
    // or was the same to begin with; with a differing script in mode 1 or 7 it must still be the
    // old byte.
    EXPECT_EQ(eeprom(0x00AC + 5) == setup[45], script_written || !c.script_differs);
}

// Mode 1 only compares, and reports a difference by step 0. Mode 7 stands for the modes that
// neither write nor compare: the script stays as it was, and the step is 1 even though it differs.
INSTANTIATE_TEST_SUITE_P(Modes, FactorySetup,
                         ::testing::Values(SetupCase{"write_script", 0, true, 1, 0xF0},
                                           SetupCase{"compare_same", 1, false, 1, 0xF0},
                                           SetupCase{"compare_different", 1, true, 0, 0xF0},
                                           SetupCase{"write_and_full_reset", 3, true, 1, 0xE0},
                                           SetupCase{"other_mode", 7, true, 1, 0xF0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeerDrivesWalker, TheSelfTestStartsWithSoundLevelTwo) {
    std::vector<u8> setup(113, 0);
    // The script part of this record is all zeros. Mode 7 leaves the stored script alone, while
    // mode 0 or 3 would overwrite it.
    setup[112] = 7;
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(peer().factory_setup(setup).get());
    ASSERT_NO_FATAL_FAILURE(finish());
    EXPECT_EQ(screen_state(*m), screen::self_test);
    EXPECT_EQ(ram(ram::sound_level), 2);
    // The level is kept twice and both must agree: in its own RAM byte and in bits 1 and 2 of the
    // settings byte.
    EXPECT_EQ((ram(ram::settings_byte) >> 1) & 3, 2);
    EXPECT_EQ(ram(ram::screen_vars + 5), 0x01);
}

TEST_F(PeerDrivesWalker, MotionLimitsAreStoredAndTheMotionTestStarts) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(peer().set_motion_limits({9, 8, 7, 6, 5, 4, 3, 2}).get());
    // Checked before finish(): the limits are stored while the connection is open, and only the
    // test screen waits for its end.
    EXPECT_EQ(eeprom_bytes(0x0008, 8), (std::vector<u8>{9, 8, 7, 6, 5, 4, 3, 2}));
    ASSERT_NO_FATAL_FAILURE(finish());
    EXPECT_EQ(screen_state(*m), screen::motion_test);
}

// ---- a clock set while the display is on ----

// Every way a peer sets the clock: a peer record (0x32), a walk start after a record with a
// clock (0x52, 0x38), and a special event offer (0xA4, then its gift).
struct ClockSetCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything. It returns
    // false as soon as one exchange fails.
    bool (*commands)(PeerSession& peer, const std::vector<u8>& record);
    u8 screen_at_end;
};

class ClockSet : public PeerDrivesWalker, public ::testing::WithParamInterface<ClockSetCase> {
protected:
    // Returns a copy, because the walker redraws into the same buffer and an earlier picture could
    // not be compared otherwise.
    std::vector<u8> frame() const { return {m->frame, m->frame + FRAME_SIZE}; }
    // Runs until the screen is home, at most `ms`.
    bool run_until_home(u32 ms) {
        // Each step counts as 10 ms, so 30000 allows at most 3000 steps. The loop stops early once
        // home is reached, and the return tests the screen again because the time may have run
        // out.
        for (u32 t = 0; t < ms && screen_state(*m) != screen::home; t += 10) walker->step();
        return screen_state(*m) == screen::home;
    }
};

// The walker keeps redrawing four times a second after the clock was set: the screen the
// connection ends on runs its course to home, and the next press changes what it shows
// within a second.
TEST_P(ClockSet, TheScreenKeepsRedrawing) {
    const ClockSetCase& c = GetParam();
    ASSERT_EQ(power_state(*m), POWER_DISPLAY_ON);
    ASSERT_NO_FATAL_FAILURE(connect());
    // 0xFF keeps the day start. The clock is 2 days and 9 hours, far from the time before, so the
    // hour 0x09 below shows that it was really set.
    ASSERT_TRUE(c.commands(peer(), peer_record(0xFF, 86400 * 2 + 9 * 3600)));
    ASSERT_NO_FATAL_FAILURE(finish());
    ASSERT_EQ(m->clock_hour, 0x09) << "the clock was set";
    EXPECT_EQ(screen_state(*m), c.screen_at_end);
    // Masks and compares with the full constant, so every bit in it has to be set and not just one
    // of them.
    EXPECT_EQ(m->event_mask & CLOCK_EVENT_QUARTER, CLOCK_EVENT_QUARTER) << "quarter events while awake";

    u8 frames = ram(ram::frame_count);
    walker->run_ms(1000);
    // The counter is one byte and may wrap; the cast keeps the difference right, as from 254 to 2,
    // which gives 4. Three is enough, since one of the four redraws may fall just outside the
    // second.
    EXPECT_GE(static_cast<u8>(ram(ram::frame_count) - frames), 3) << "four redraws a second";
    ASSERT_TRUE(run_until_home(30000)) << "the screen runs its course";

    // Lets the home screen settle before its picture is taken, so that the difference found later
    // comes from the press and not from a late redraw.
    walker->run_ms(1000);
    std::vector<u8> before = frame();
    walker->press_centre();
    walker->run_ms(1000);
    EXPECT_EQ(screen_state(*m), screen::menu);
    EXPECT_NE(frame(), before) << "the press shows on the screen";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ClockSet,
    ::testing::Values(
        ClockSetCase{"peer_record",
                     [](PeerSession& peer, const std::vector<u8>& record) { return peer.send_peer_record(0x32, record).get(); },
                     screen::home},
        ClockSetCase{"walk_start",
                     [](PeerSession& peer, const std::vector<u8>& record) {
                         // The order is fixed by &&: the record with the clock first, then the
                         // walk start, which is not sent if the record failed.
                         return peer.send_peer_record(0x52, record).get() && peer.start_walk().get();
                     },
                     screen::comm_arrival},
        ClockSetCase{"event_offer",
                     [](PeerSession& peer, const std::vector<u8>& record) {
                         std::vector<u8> offer = record;
                         offer[90] = 21;  // an event the demo walker has not received
                         std::optional<PeerPacket> reply = peer.offer_event(0xA4, offer).get();
                         // A refusal is a reply too, so the code is checked before the gift is
                         // given. The gift then closes the connection and leads to the gift
                         // screen.
                         return reply && reply->cmd == 0xA4 && peer.give_special_gift(0xC0).get();
                     },
                     screen::comm_gift}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the user's side ----

TEST_F(PeerDrivesWalker, MenuItemTwoStartsAConnection) {
    walker->press_centre();  // the registered home opens the menu on item 2
    walker->run_ms(300);
    ASSERT_EQ(screen_state(*m), screen::menu);
    // The second press acts on the item under the cursor, so the position is checked before
    // pressing again.
    ASSERT_EQ(ram(ram::menu_cursor), 2);
    walker->press_centre();
    EXPECT_TRUE(connecting());
    // start_connect() is not called in this test: that the peer can connect at all shows that the
    // menu item opened the link.
    EXPECT_TRUE(peer().connect(1000).get());
    EXPECT_TRUE(peer().ping().get());
}

TEST_F(PeerDrivesWalker, ConnectingTwiceChangesNothing) {
    start_connect(*m);
    u8 state = ram(ram::ir_link_state);
    walker->run_ms(20);
    // Takes away what the first attempt sent, so that a transmit length of 0 after the second call
    // proves that it sent nothing more.
    std::vector<u8> sent = take_ir_bytes(*m);
    start_connect(*m);
    EXPECT_EQ(ram(ram::ir_link_state), state);
    EXPECT_EQ(m->ir_tx_length, 0);
    // The second call must not store the mode again: the walker is already in the connection mode,
    // and the way back to walking would be lost.
    EXPECT_EQ(read_be16(*m, ram::previous_mode), MODE_WALKING);
}

}  // namespace
