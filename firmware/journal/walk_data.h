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
constexpr u16 companion_record = 0x8F00;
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
constexpr u16 reward_flags = 0xCE88;  // bit 0: the step-count reward was claimed
constexpr u16 daily_steps = 0xCEEC;   // u32 BE per day, day 1 at 0xCEF0

constexpr u16 event_flags = 0xB800;  // bit 4, 5, 6: special holdings; bits 0–3: event icons
constexpr u8 EVENT_SPECIAL_CREATURE = 0x20;
constexpr u8 EVENT_SPECIAL_GIFT = 0x40;

constexpr u16 stored_gift = 0xBD40;  // 392 bytes
constexpr u16 stored_gift_length = 392;
constexpr u16 gift_block = 0xBF00;   // 124 bytes
constexpr u16 special_creature_rule = 0xBF44;  // u16 LE minimum steps, u8 chance, one byte
constexpr u16 special_creature_flag = 0xBF7A;  // flag number, 0 = none

// The event journal's kind bytes, cleared by the walk start and the new-companion event.
constexpr u16 journal_kind_bytes = 0xCF90;
constexpr u16 journal_entry_length = 136;
constexpr u8 journal_kind_byte_count = 24;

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

// The status save: the 24-byte status_block to EEPROM 0x0156 and its copy at 0x0256.
inline void save_status_block(Machine& machine) { write_redundant_record(machine, STATUS_RECORD, ram::status_block); }

// watts = min(watts + amount, 9999).
inline void add_watts(Machine& machine, u16 amount) {
    u32 total = static_cast<u32>(read_be16(machine, ram::watts)) + amount;
    write_be16(machine, ram::watts, static_cast<u16>(total > 9999 ? 9999 : total));
}
