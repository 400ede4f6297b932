// The packet on the wire and in RAM: checksum, transform, sending, and the expansion of
// compressed pages (including streams that ask for more than the page holds).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/infrared/packets.h"
#include "peer/page_compression.h"
#include "peer/peer_session.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"

namespace {

// The expected sums are the big-endian words plus 2. FA02 gives FA04, and in odd_length the last
// byte 01 counts as the word 0100: 2402 + 1234 + 5678 + 0100 = 8DAE, plus 2 is 8DB0.
struct ChecksumCase {
    const char* name;
    std::vector<u8> packet;  // checksum field as 0
    u16 checksum;
};

class Checksum : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(Checksum, SumsBigEndianWordsAndFoldsTwice) {
    const ChecksumCase& c = GetParam();
    EXPECT_EQ(ir::checksum(c.packet.data(), c.packet.size()), c.checksum);
    // The field itself never counts.
    std::vector<u8> filled = c.packet;
    // Bytes 2 and 3 are the checksum field. A packet that already carries a checksum must sum to
    // the same value as one with the field at zero.
    filled[2] = 0x12;
    filled[3] = 0x34;
    EXPECT_EQ(ir::checksum(filled.data(), filled.size()), c.checksum);
}

// One fold is not enough for all_ones_fold_twice: three words of FFFF plus 2 make 2FFFF, the first
// fold gives FFFF + 2 = 10001, and the second gives 0002.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Checksum,
    ::testing::Values(ChecksumCase{"request", {0xFA, 0x02, 0, 0, 0, 0, 0, 0}, 0xFA04},
                      ChecksumCase{"all_ones_fold_twice", {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0x0002},
                      ChecksumCase{"odd_length", {0x24, 0x02, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x01}, 0x8DB0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendPacket, TheRequestGoesOutLittleEndianChecksumAndTransformed) {
    auto machine = make_test_machine();
    wire_ir_in_memory(*machine);
    write_be32(*machine, ram::ir_conn_id, 0);
    // The checksum FA04 goes out as 04 FA, then every byte is XORed with AA: FA becomes 50, 02
    // becomes A8, 04 becomes AE, and the zero connection id becomes four times AA.
    ir_send_packet(*machine, 0, 0xFA, 0x02);
    EXPECT_EQ(take_ir_bytes(*machine), (std::vector<u8>{0x50, 0xA8, 0xAE, 0x50, 0xAA, 0xAA, 0xAA, 0xAA}));
    // The peer library builds the same bytes.
    EXPECT_EQ(encode_packet(0xFA, 0x02, {0, 0, 0, 0}, {}), (std::vector<u8>{0x50, 0xA8, 0xAE, 0x50, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(SendPacket, CarriesThePayloadAndTheConnectionId) {
    auto machine = make_test_machine();
    wire_ir_in_memory(*machine);
    // Together with the payload byte 01 this makes the packet of the odd_length vector, so the
    // checksum is known to be 8DB0.
    write_be32(*machine, ram::ir_conn_id, 0x12345678);
    device_write(*machine, ram::ir_payload, 0x01);
    ir_send_packet(*machine, 1, 0x24, 0x02);
    std::optional<PeerPacket> packet = decode_packet(take_ir_bytes(*machine));
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->cmd, 0x24);
    EXPECT_EQ(packet->conn_id, (ConnectionId{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(packet->payload, std::vector<u8>{0x01});
    EXPECT_EQ(ram_read(*machine, ram::ir_packet + 2), 0xB0);  // 0x8DB0 stored low byte first
    EXPECT_EQ(ram_read(*machine, ram::ir_packet + 3), 0x8D);
}

TEST(SendPacket, WithoutASendSlotTheBytesAreDropped) {
    auto machine = make_test_machine();
    // Both ways of sending are tried, the packet and the raw byte. Neither may leave bytes queued
    // in RAM when there is nowhere to send them.
    machine->services.ir_send = nullptr;
    ir_send_packet(*machine, 0, 0x24, 0x02);
    ir_send_raw(*machine, 0x56);
    EXPECT_EQ(machine->ir_tx_length, 0);
}

// ---- compressed pages ----

class Unpack : public ::testing::Test {
protected:
    std::unique_ptr<Machine> machine = make_test_machine();

    // Puts a compressed payload (count and stream) into the packet buffer and expands it.
    std::vector<u8> unpack(u8 count, const std::vector<u8>& stream, u8 fill = 0xEE) {
        // The page is filled with a marker first, so a byte the expansion did not write can be
        // told from one it did.
        for (u16 i = 0; i < 128; ++i) device_write(*machine, static_cast<u16>(ram::ir_unpacked_page + i), fill);
        device_write(*machine, ram::ir_payload + 1, count);
        // The count sits at payload byte 1 and the stream starts at byte 4; the tests leave the
        // other header bytes alone.
        for (std::size_t i = 0; i < stream.size(); ++i) device_write(*machine, static_cast<u16>(ram::ir_payload + 4 + i), stream[i]);
        ir_unpack(*machine);
        std::vector<u8> out(128);
        for (u16 i = 0; i < 128; ++i) out[i] = ram_read(*machine, static_cast<u16>(ram::ir_unpacked_page + i));
        return out;
    }
    // The first byte behind the 128-byte page, which shows whether an expansion ran over its end.
    u8 after_page() const { return ram_read(*machine, static_cast<u16>(ram::ir_unpacked_page + 128)); }
};

TEST_F(Unpack, FiveLiterals) {
    // The flag byte comes first and is read from its top bit down; a 0 bit means one literal byte,
    // so 00 announces literals only.
    std::vector<u8> out = unpack(5, {0x00, 0x41, 0x42, 0x43, 0x44, 0x45});
    EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 6), (std::vector<u8>{0x41, 0x42, 0x43, 0x44, 0x45, 0xEE}));
}

TEST_F(Unpack, AnOverlappingCopyRepeatsItsOwnOutput) {
    // Flags 40 are a literal, then a copy. The copy 20 00 has length 2 + 3 = 5 and distance 0 + 1
    // = 1, so each byte it reads is the one it has just written.
    std::vector<u8> out = unpack(6, {0x40, 0x41, 0x20, 0x00});
    EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 7), (std::vector<u8>{0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0xEE}));
}

TEST_F(Unpack, ACountOfZeroWritesNothing) {
    std::vector<u8> out = unpack(0, {0x00, 0x41});
    EXPECT_EQ(out, std::vector<u8>(128, 0xEE));
}

TEST_F(Unpack, ACopyRunningPastTheCountStopsAtTheCount) {
    // one literal, then a copy of 18 for a count of 4
    std::vector<u8> out = unpack(4, {0x40, 0x41, 0xF0, 0x00});
    EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 5), (std::vector<u8>{0x41, 0x41, 0x41, 0x41, 0xEE}));
}

TEST_F(Unpack, ACountBeyondThePageStopsAtItsEnd) {
    device_write(*machine, static_cast<u16>(ram::ir_unpacked_page + 128), 0x99);
    // all copies of 18 at distance 1 from a first literal: would run on for 255 bytes
    std::vector<u8> stream = {0x7F, 0x41};
    // A new flag byte is due after every eight items. The first one, 7F, covers the literal and
    // seven copies, so the next falls at i = 7, then 15, 23 and so on.
    for (int i = 0; i < 40; ++i) {
        if (i % 8 == 7) stream.push_back(0xFF);
        stream.push_back(0xF0);
        stream.push_back(0x00);
    }
    // The literal and seven copies make 1 + 7 × 18 = 127 bytes, so the eighth copy crosses the
    // page end after a single byte and must stop there.
    std::vector<u8> out = unpack(255, stream);
    EXPECT_EQ(out, std::vector<u8>(128, 0x41));
    EXPECT_EQ(after_page(), 0x99);
}

TEST_F(Unpack, DecodesWhatThePeerLibraryCompresses) {
    // The seed is fixed, and noise and picture draw from the same generator in turn. Changing the
    // order of the draws changes both pages, and with them what packs below.
    std::mt19937 random(7);
    std::vector<std::vector<u8>> pages;
    pages.push_back(std::vector<u8>(128, 0x00));
    std::vector<u8> noise(128), stripes(128), picture(128);
    for (int i = 0; i < 128; ++i) {
        noise[i] = static_cast<u8>(random());
        stripes[i] = static_cast<u8>(i % 6 < 3 ? 0xF0 : 0x0F);
        picture[i] = static_cast<u8>((i & 0x18) ? (random() & 0x81) : 0);
    }
    pages.push_back(noise);
    pages.push_back(stripes);
    pages.push_back(picture);
    int decoded = 0;
    for (const std::vector<u8>& page : pages) {
        std::vector<u8> payload = compress_page(page.data(), page.size());
        if (payload.size() >= 128) continue;  // sent raw: a packed page must be shorter
        std::vector<u8> stream(payload.begin() + 4, payload.end());
        EXPECT_EQ(unpack(payload[1], stream), page);
        ++decoded;
    }
    // Without this count the loop could skip every page as too long and still pass.
    EXPECT_EQ(decoded, 3) << "only the noise does not pack";
    EXPECT_LT(compress_page(pages[0].data(), 128).size(), 32u) << "a blank page packs small";
}

}  // namespace
