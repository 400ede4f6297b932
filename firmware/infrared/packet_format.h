// The infrared packet as it travels: the wire transform, the advertisement byte, the 8-byte
// header, the checksum and the command codes. Plain constants and one pure function, shared
// by the walker and by the peer library (which knows nothing else of the walker).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ir {

constexpr std::uint8_t WIRE_XOR = 0xAA;       // every byte of a packet, both ways
constexpr std::uint8_t ADVERTISEMENT = 0xFC;  // a lone byte: "a walker waits here"
constexpr std::uint8_t ADVERTISEMENT_ON_WIRE = ADVERTISEMENT ^ WIRE_XOR;  // 0x56, sent raw

constexpr std::size_t HEADER_LENGTH = 8;
constexpr std::size_t PAYLOAD_CAPACITY = 128;
constexpr std::size_t PACKET_CAPACITY = HEADER_LENGTH + PAYLOAD_CAPACITY;  // 136
constexpr std::size_t OFFSET_CMD = 0;
constexpr std::size_t OFFSET_EXTRA = 1;
constexpr std::size_t OFFSET_CHECKSUM = 2;  // little-endian
constexpr std::size_t OFFSET_CONN_ID = 4;   // 4 bytes, copied byte for byte
constexpr std::uint8_t EXTRA_USUAL = 0x02;  // the extra byte of most replies

// A compressed page: payload byte 1 is the output count, the stream starts at byte 4.
constexpr std::size_t COMPRESSED_COUNT_OFFSET = 1;
constexpr std::size_t COMPRESSED_STREAM_OFFSET = 4;
constexpr std::size_t PAGE_LENGTH = 128;

// 16-bit sum of big-endian words (an odd last byte counts as its high byte), starting at 2,
// folded twice, with the checksum field (bytes 2–3) taken as 0. Stored little-endian.
constexpr std::uint16_t checksum(const std::uint8_t* packet, std::size_t length) {
    std::uint32_t sum = 2;
    for (std::size_t i = 0; i < length; i += 2) {
        bool in_checksum_field = i == OFFSET_CHECKSUM;
        std::uint32_t high = in_checksum_field ? 0 : packet[i];
        std::uint32_t low = (i + 1 < length && !in_checksum_field) ? packet[i + 1] : 0;
        sum += (high << 8) | low;
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = sum + (sum >> 16);
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

// Command and reply codes.
namespace cmd {
constexpr std::uint8_t write_page = 0x00;         // | 0x80 for the upper half-page
constexpr std::uint8_t write_bytes = 0x02;        // | 0x80 for the upper half-page
constexpr std::uint8_t write_ack = 0x04;
constexpr std::uint8_t write_ram = 0x06;
constexpr std::uint8_t write_eeprom = 0x0A;
constexpr std::uint8_t read_eeprom = 0x0C;
constexpr std::uint8_t read_reply = 0x0E;
constexpr std::uint8_t exchange_identity = 0x10;
constexpr std::uint8_t exchange_identity_reply = 0x12;
constexpr std::uint8_t exchange_summary = 0x14;
constexpr std::uint8_t exchange_done = 0x16;
constexpr std::uint8_t exchange_refused = 0x1C;
constexpr std::uint8_t read_identity = 0x20;
constexpr std::uint8_t identity_reply = 0x22;
constexpr std::uint8_t ping = 0x24;
constexpr std::uint8_t ping_reply = 0x26;
constexpr std::uint8_t full_reset = 0x2A;
constexpr std::uint8_t partial_reset = 0x2C;
constexpr std::uint8_t peer_record_a = 0x32;
constexpr std::uint8_t abort_a = 0x36;
constexpr std::uint8_t start_walk = 0x38;
constexpr std::uint8_t peer_record_b = 0x40;
constexpr std::uint8_t abort_b = 0x44;
constexpr std::uint8_t end_walk = 0x4E;
constexpr std::uint8_t end_walk_reply = 0x50;
constexpr std::uint8_t peer_record_c = 0x52;
constexpr std::uint8_t abort_c = 0x56;
constexpr std::uint8_t start_walk_clearing_specials = 0x5A;
constexpr std::uint8_t peer_record_with_identity = 0x60;
constexpr std::uint8_t peer_record_with_identity_reply = 0x62;
constexpr std::uint8_t abort_d = 0x64;
constexpr std::uint8_t clear_walk = 0x66;
constexpr std::uint8_t clear_walk_reply = 0x68;
constexpr std::uint8_t refuse_a = 0x9C;
constexpr std::uint8_t refuse_b = 0x9E;  // also the reply to an event received before
constexpr std::uint8_t event_offer_first = 0xA0;
constexpr std::uint8_t event_offer_last = 0xAE;
constexpr std::uint8_t gift_flag_first = 0xB8;
constexpr std::uint8_t gift_flag_last = 0xBE;
constexpr std::uint8_t special_gift_first = 0xC0;
constexpr std::uint8_t special_gift_last = 0xC6;
constexpr std::uint8_t special_gift_full_first = 0xD0;
constexpr std::uint8_t special_gift_full_last = 0xD6;
constexpr std::uint8_t abort_e = 0xD8;
constexpr std::uint8_t factory_setup = 0xF0;
constexpr std::uint8_t factory_full_reset = 0xE0;  // a pending action only, never sent
constexpr std::uint8_t end = 0xF4;
constexpr std::uint8_t answer = 0xF8;
constexpr std::uint8_t request = 0xFA;
constexpr std::uint8_t motion_limits = 0xFE;
}  // namespace cmd

}  // namespace ir
