/*
 * Adds entries to the journal ring in the EEPROM and clears their kinds. journal_append picks the
 * slot from ram::journal_next, completes the caller's RAM buffer from the route block copy, the
 * clock and the step counters, writes it out and moves the index on. journal_after_route_copy
 * first places both buffers behind the last transfer. The kind byte already in a slot decides
 * whether it may be overwritten.
 */
#include "firmware/journal/event_journal.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/journal/walk_data.h"

namespace {

using walk_data::journal_entry_length;
constexpr u8 JOURNAL_RING = walk_data::journal_entry_count;
// Lower kinds bring fields the caller has already put in the buffer, as the visit entry does.
constexpr u8 FIRST_KIND_WITHOUT_BUFFER = 11;  // kinds from here start from an empty buffer
constexpr u16 ROUTE_CREATURE_RECORDS = 0x42;  // record d at 0x42 + 16d (d = 1–3)
constexpr u16 SPECIAL_STEP_DATA = 0xBF50;       // EEPROM, 42 bytes used with the flag set
constexpr u16 SPECIAL_BYTE = 0xBF06;
constexpr u16 SPECIAL_CREATURE = 0xBF08;
constexpr u16 SPECIAL_CREATURE_STORED = 0xBA44;
constexpr u16 SPECIAL_CREATURE_BYTE_13 = 0xBF0D;

u16 journal_entry(u8 index) { return static_cast<u16>(walk_data::journal_first_entry + journal_entry_length * index); }

// The source comes before the destination here, unlike in walker_exchange.cpp.
void copy_ram(Machine& machine, u16 from, u16 to, u16 count) {
    for (u16 i = 0; i < count; ++i)
        device_write(machine, static_cast<u16>(to + i), device_read(machine, static_cast<u16>(from + i)));
}

void set_low_seven_bits(Machine& machine, u16 address, u8 source) {
    device_write(machine, address, static_cast<u8>((ram_read(machine, address) & 0x80) | (source & 0x7F)));
}

void fill_common_fields(Machine& machine, u16 route, u16 entry, u8 kind, u8 flag, u16 value) {
    auto at = [entry](u16 offset) { return static_cast<u16>(entry + offset); };
    auto route_byte = [&machine, route](u16 offset) { return device_read(machine, static_cast<u16>(route + offset)); };
    device_write(machine, at(walk_data::journal_kind_offset), kind);
    write_be16(machine, at(14), value);
    copy_ram(machine, ram::clock_seconds, at(0), 4);
    copy_ram(machine, ram::event_steps, at(120), 2);
    copy_ram(machine, ram::today_steps, at(124), 4);
    copy_ram(machine, route, at(10), 2);
    copy_ram(machine, static_cast<u16>(route + 16), at(32), 22);
    device_write(machine, at(119), route_byte(38));
    // Packed like byte 54 of the visit summary: bit 1 of route byte 14 becomes bit 7 above the low
    // bits of byte 13.
    device_write(machine, at(133), static_cast<u8>((route_byte(13) & 0x7F) | ((route_byte(14) & 0x02) << 6)));
    // With the flag set, bytes 76–118 come from the special area of the EEPROM instead of route
    // bytes 39–81.
    if (flag != 0) {
        eeprom_to_ram(machine, SPECIAL_STEP_DATA, at(76), 42);
        device_write(machine, at(118), eeprom_read_byte(machine, SPECIAL_BYTE));
    } else {
        copy_ram(machine, static_cast<u16>(route + 40), at(76), 42);
        device_write(machine, at(118), route_byte(39));
    }
}

// Variants 1–3 name a route creature, 4 the special creature; others leave bytes 12, 13
// and 134 as the buffer holds them.
void fill_variant_fields(Machine& machine, u16 route, u16 entry, u8 kind, u8 variant) {
    u16 creature_id = static_cast<u16>(entry + 12);
    u16 creature_byte = static_cast<u16>(entry + 134);
    if (variant >= 1 && variant <= 3) {
        // Variant 2 gives 0x42 + 32 = 0x62, the second creature record; its byte 13 is then at
        // 0x6F.
        u16 record = static_cast<u16>(route + ROUTE_CREATURE_RECORDS + 16 * variant);
        copy_ram(machine, record, creature_id, 2);
        set_low_seven_bits(machine, creature_byte, device_read(machine, static_cast<u16>(record + 13)));
    } else if (variant == 4) {
        // After an escape or a lost encounter the id comes from the special record at 0xBF08,
        // otherwise from the stored one at 0xBA44. Byte 13 has the same source in both cases.
        bool lost = kind == journal_kind::creature_escaped || kind == journal_kind::encounter_lost;
        eeprom_to_ram(machine, lost ? SPECIAL_CREATURE : SPECIAL_CREATURE_STORED, creature_id, 2);
        set_low_seven_bits(machine, creature_byte, eeprom_read_byte(machine, SPECIAL_CREATURE_BYTE_13));
    }
}

}  // namespace

void journal_append(Machine& machine, u16 route, u16 entry, u8 kind, u8 flag, u16 value, u8 variant) {
    clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER);
    // A damaged status block may hold any index: keep it on the ring so no other data is overwritten.
    u8 index = static_cast<u8>(ram_read(machine, ram::journal_next) % JOURNAL_RING);
    u8 kind_there = eeprom_read_byte(machine, static_cast<u16>(journal_entry(index) + walk_data::journal_kind_offset));
    // This return leaves the index and the status block unchanged.
    if (kind == journal_kind::hourly && kind_there != 0) return;  // the hourly entry never overwrites
    if (kind_there == journal_kind::walk_start) {                 // the walk start survives
        // With the walk start in slot 22 the entry goes to slot 0 and the index ends at 1. The
        // slot after a walk start is overwritten whatever it holds.
        index = static_cast<u8>((index + 1) % JOURNAL_RING);
        device_write(machine, ram::journal_next, index);
    }

    // Must precede the two fill steps, which leave some bytes unset; stale RAM would otherwise
    // reach the EEPROM.
    if (kind >= FIRST_KIND_WITHOUT_BUFFER)
        for (u16 i = 0; i < journal_entry_length; ++i) device_write(machine, static_cast<u16>(entry + i), 0);
    fill_common_fields(machine, route, entry, kind, flag, value);
    fill_variant_fields(machine, route, entry, kind, variant);

    ram_to_eeprom(machine, journal_entry(index), entry, journal_entry_length);
    // The index moves on and is saved after the entry itself has been written.
    device_write(machine, ram::journal_next, static_cast<u8>((index + 1) % JOURNAL_RING));
    save_status_block(machine);
}

void journal_after_route_copy(Machine& machine, u8 kind, u8 flag, u16 value, u8 variant) {
    // Read before load_eeprom changes it. Route block and entry take 190 + 136 bytes, so
    // transfer_end finishes 326 further on.
    u16 route = read_be16(machine, ram::transfer_end);
    load_eeprom(machine, walk_data::route_block, route, walk_data::route_block_length);
    u16 entry = static_cast<u16>(route + walk_data::route_block_length);
    write_be16(machine, ram::transfer_end, static_cast<u16>(entry + journal_entry_length));
    journal_append(machine, route, entry, kind, flag, value, variant);
}

// Afterwards journal_append finds the ring's slots free, even one that held a walk start. The
// entries' other bytes and journal_next stay as they are.
void clear_journal_kinds(Machine& machine) {
    for (u16 k = 0; k < walk_data::journal_kind_byte_count; ++k) {
        clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER);
        eeprom_write_byte(machine, static_cast<u16>(walk_data::journal_kind_bytes + journal_entry_length * k), 0);
    }
}
