// Where the walk's data lives in the EEPROM: the route block a peer sends, the slots of what
// was caught, found and received, and the flags of the special holdings. 16-bit values inside
// the route block and the special records are little-endian (the peer wrote them).
#pragma once

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/machine.h"
#include "device/ram_map.h"

namespace walk_data {

constexpr u16 route_block = 0x8F00;  // begins with the 16-byte companion record
constexpr u16 route_block_length = 190;
constexpr u16 companion_record = route_block;
constexpr u16 route_creatures = 0x8F52;  // three records of 16 bytes, id in bytes 0–1
constexpr u16 route_item_ids = 0x8F8C;   // ten ids of 2 bytes

// Offsets inside the route block.
constexpr u16 event_bias_offset = 0x26;
constexpr u16 creature_threshold_offset = 0x82;  // u16 LE × 3
constexpr u16 creature_chance_offset = 0x88;     // u8 × 3
constexpr u16 item_id_offset = 0x8C;             // 2 bytes × 10
constexpr u16 item_threshold_offset = 0xA0;      // u16 LE × 10
constexpr u16 item_chance_offset = 0xB4;         // u8 × 10

constexpr u16 caught_slots = 0xCE8C;  // three records of 16 bytes
constexpr u16 caught_slot_length = 16;
constexpr u16 found_slots = 0xCEBC;  // three records of 4 bytes
constexpr u16 received_slots = 0xCEC8;  // ten records of 4 bytes
constexpr u16 item_slot_length = 4;
constexpr u16 walk_slots_last = received_slots + 10 * item_slot_length - 1;  // caught, found, received
constexpr u16 reward_flags = 0xCE88;  // bit 0: the step-count reward was claimed
constexpr u16 daily_history = 0xCEF0;  // seven u32 BE step counts, most recent first
constexpr u16 daily_history_length = 28;
constexpr u16 daily_steps = daily_history - 4;  // day d (1–7) at daily_steps + 4d
constexpr u16 partner_history = 0xDE24;  // ten records of 548 bytes
constexpr u16 partner_record_length = 548;
constexpr u16 partner_history_last = partner_history + 10 * partner_record_length - 1;

constexpr u16 event_flags = 0xB800;  // bit 4, 5, 6: special holdings; bits 0–3: event icons
constexpr u16 special_holdings_last = 0xBEC7;  // the flags and special records from event_flags on
constexpr u8 EVENT_SPECIAL_CREATURE = 0x20;
constexpr u8 EVENT_SPECIAL_GIFT = 0x40;

constexpr u16 stored_gift = 0xBD40;  // 392 bytes
constexpr u16 stored_gift_length = 392;
constexpr u16 gift_block = 0xBF00;   // 124 bytes
constexpr u16 special_creature_rule = 0xBF44;  // u16 LE minimum steps, u8 chance, one byte
constexpr u16 special_creature_flag = 0xBF7A;  // flag number, 0 = none

// The event journal: a ring of entries; the kind byte of each says what it records (0: none).
constexpr u16 journal_first_entry = 0xCF0C;
constexpr u8 journal_entry_count = 23;  // the ring's length
constexpr u16 journal_entry_length = 136;
constexpr u16 journal_kind_offset = 132;
constexpr u16 journal_kind_bytes = journal_first_entry + journal_kind_offset;  // entry k's at + 136k
constexpr u8 journal_kind_byte_count = 24;  // cleared together: the ring's 23 and the one after

}  // namespace walk_data

// Reads count EEPROM bytes into RAM and leaves transfer_end just past them, as the device's
// loads do (later loads and journal buffers are placed from there).
inline void load_eeprom(Machine& machine, u16 eeprom, u16 ram, u16 count) {
    eeprom_to_ram(machine, eeprom, ram, count);
    write_be16(machine, ram::transfer_end, static_cast<u16>(ram + count));
}

// Little-endian u16 from RAM (peer data kept in RAM copies).
inline u16 read_le16(const Machine& machine, u16 address) {
    return static_cast<u16>(ram_read(machine, address) | (ram_read(machine, static_cast<u16>(address + 1)) << 8));
}

// A slot is in use when its first two bytes are not both 0 (RAM copy).
inline bool slot_in_use(const Machine& machine, u16 address) {
    return ram_read(machine, address) != 0 || ram_read(machine, static_cast<u16>(address + 1)) != 0;
}

// Flag n of the identity and flag record held in RAM at `record`: bit (n & 7) of byte 56 + n / 8.
inline u16 identity_flag_byte(u16 record, u8 n) { return static_cast<u16>(record + 56 + n / 8); }
inline u8 identity_flag_mask(u8 n) { return static_cast<u8>(1u << (n & 7)); }
