/*
 * Rewrites the EEPROM records that change when a walk starts, a home event happens or a creature
 * is caught. The work goes through one shared RAM scratch area: a record is loaded, patched there
 * and written back before the next load reuses the space. ram::transfer_end holds the first
 * address past what must stay intact, so it is set before the loads and copies that depend on it.
 * The journal entry comes last, because writing it needs buffer space for a route block copy.
 */
#include "firmware/journal/walk_records.h"

#include <initializer_list>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/journal/event_journal.h"
#include "firmware/journal/walk_data.h"
#include "firmware/state/random_generator.h"
#include "firmware/state/screen_states.h"
#include "firmware/state/watts.h"

namespace {

constexpr u16 SCRATCH = ram::image_scratch;
constexpr u16 ROUTE_COPY_END = SCRATCH + walk_data::route_block_length;  // a route block copy in scratch ends here
constexpr u16 IDENTITY_END = SCRATCH + IDENTITY_RECORD.length;           // and an identity record
constexpr u16 event_scripts = 0xBD84;  // ROM asset window: device address of each event's script

void write_constant(Machine& machine, u16 address, u8 value) {
    clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER);
    eeprom_write_byte(machine, address, value);
}

// Each copy is two bytes, the marker and the marker plus one, so 0xA5 is stored as 0xA5 0xA6 and
// 0x00 as 0x00 0x01.
void write_commit_marker(Machine& machine, u8 marker) {
    for (u16 copy : {COMMIT_MARKER_RECORD.primary, COMMIT_MARKER_RECORD.secondary}) {
        write_constant(machine, copy, marker);
        write_constant(machine, static_cast<u16>(copy + 1), static_cast<u8>(marker + 1));
    }
}

// The journal entry every record change ends with: route block in scratch, entry after it.
void journal_with_route_copy(Machine& machine, u8 kind, u8 flag, u16 value, u8 variant) {
    write_be16(machine, ram::transfer_end, SCRATCH);
    journal_after_route_copy(machine, kind, flag, value, variant);
}

u8 settings_variant(const Machine& machine) { return ram_read(machine, ram::settings_byte) & 0x01; }

bool identity_flag_set(const Machine& machine, u16 record, u8 n) {
    return (ram_read(machine, identity_flag_byte(record, n)) & identity_flag_mask(n)) != 0;
}

// Copies upwards from the lowest address, so a target that overlaps the source from above would
// read bytes already replaced. The ranges used here do not overlap.
void copy_ram(Machine& machine, u16 to, u16 from, u16 count) {
    for (u16 i = 0; i < count; ++i)
        device_write(machine, static_cast<u16>(to + i), ram_read(machine, static_cast<u16>(from + i)));
}

// EEPROM to EEPROM through a RAM buffer, in pieces of at most `piece` bytes.
void copy_eeprom(Machine& machine, u16 from, u16 to, u16 count, u16 buffer, u16 piece) {
    for (u16 done = 0; done < count; done = static_cast<u16>(done + piece)) {
        // The last piece is shortened to what remains. 1536 bytes with a piece of 384 make four
        // equal rounds, and 320 bytes make one short round.
        u16 length = count - done < piece ? static_cast<u16>(count - done) : piece;
        eeprom_to_ram(machine, static_cast<u16>(from + done), buffer, length);
        ram_to_eeprom(machine, static_cast<u16>(to + done), buffer, length);
    }
}

// Home event 1: an item from the route, chosen by the event's steps, into the first free slot.
u16 store_event_item(Machine& machine) {
    u16 steps = read_be16(machine, ram::event_steps);
    // Every 500 steps lower the index by one: 0–499 steps give 9, 500 give 8 and 4499 give 1. From
    // 4500 on it is held at 0, since the subtraction would go below zero for larger counts.
    u8 n = steps > 4499 ? 0 : static_cast<u8>(9 - (steps / 4) / 125);
    device_write(machine, event_message_ram::shown_value, n);
    load_eeprom(machine, walk_data::route_block, SCRATCH, walk_data::route_block_length);
    // The id must be taken out now, because the next load puts the found slots over the route
    // block in scratch.
    u16 id = read_be16(machine, static_cast<u16>(SCRATCH + walk_data::item_id_offset + 2 * n));
    load_eeprom(machine, walk_data::found_slots, SCRATCH, 12);
    for (u16 slot = 0; slot < 3; ++slot) {
        u16 at = static_cast<u16>(SCRATCH + walk_data::item_slot_length * slot);
        // With all three slots in use nothing is written, but the id is still returned and ends up
        // in the journal entry.
        if (slot_in_use(machine, at)) continue;
        write_be16(machine, at, id);
        ram_to_eeprom(machine, walk_data::found_slots, SCRATCH, 12);
        break;
    }
    return id;
}

// Home event 7: the route's fourth creature becomes the new companion, unless one already came.
void start_new_companion(Machine& machine) {
    write_be16(machine, ram::event_steps, 0);
    // This flag and the step reset above take effect even when the function returns early below.
    set_ram_bits(machine, ram::activity_flags, ACTIVITY_COMPANION_WALKS);
    write_be16(machine, ram::transfer_end, IDENTITY_END);
    read_redundant_record(machine, IDENTITY_RECORD, SCRATCH);
    // Bit 1 of byte 91 marks a companion as present. It is set below together with bit 2, so a
    // repeated event 7 stops here.
    if (ram_read(machine, SCRATCH + 91) & 0x02) return;
    copy_ram(machine, SCRATCH + 4, SCRATCH + 0, 4);
    copy_ram(machine, SCRATCH + 10, SCRATCH + 8, 2);
    set_ram_bits(machine, SCRATCH + 91, 0x06);
    // The record has to be stored before the copies below, which use the same scratch bytes as
    // their buffer.
    write_redundant_record(machine, IDENTITY_RECORD, SCRATCH);

    write_be16(machine, ram::transfer_end, SCRATCH + 384);  // past the copies' buffer
    copy_eeprom(machine, 0x9D7E, 0x91BE, 384, SCRATCH, 384);   // walking sprite, two frames
    copy_eeprom(machine, 0x9EFE, 0x933E, 1536, SCRATCH, 384);  // large picture, two frames
    copy_eeprom(machine, 0xA77E, 0x993E, 320, SCRATCH, 384);   // name

    write_be16(machine, ram::transfer_end, ROUTE_COPY_END);
    eeprom_to_ram(machine, walk_data::route_block, SCRATCH, walk_data::route_block_length);
    // Bytes 114–129 of the route block replace its first sixteen: 114 goes to 0, 115–126 to 1–12,
    // 127 without its top bit to 13, and 128–129 to 14–15.
    device_write(machine, SCRATCH + 0, ram_read(machine, SCRATCH + 114));
    copy_ram(machine, SCRATCH + 1, SCRATCH + 115, 12);
    device_write(machine, SCRATCH + 13, ram_read(machine, SCRATCH + 127) & 0x7F);
    copy_ram(machine, SCRATCH + 14, SCRATCH + 128, 2);
    for (u16 i = 16; i <= 37; ++i) device_write(machine, static_cast<u16>(SCRATCH + i), 0);
    device_write(machine, SCRATCH + 38, 0x46);
    ram_to_eeprom(machine, walk_data::route_block, SCRATCH, walk_data::route_block_length);
    write_be16(machine, ram::minute_count, 0);
    save_status_block(machine);
    // Clearing comes before the caller journals the event, so the entry for event 7 is written
    // into the cleared journal.
    clear_journal_kinds(machine);
}

// Expects creature 1–3, which index the 16-byte route records from 0. The three caught slots are
// loaded as one 48-byte block, changed in scratch and written back whole.
void store_route_creature(Machine& machine, u8 creature) {
    write_be16(machine, ram::transfer_end, SCRATCH + 3 * walk_data::caught_slot_length);
    eeprom_to_ram(machine, walk_data::caught_slots, SCRATCH, 48);
    // 3 means that no free slot was found. It also ends the search at the first free one, because
    // the loop runs only while the value is still 3.
    u16 free_slot = 3;
    for (u16 slot = 0; slot < 3 && free_slot == 3; ++slot)
        if (!slot_in_use(machine, static_cast<u16>(SCRATCH + walk_data::caught_slot_length * slot))) free_slot = slot;
    if (free_slot == 3) {
        device_write(machine, slot_replace_ram::cursor, 1);
        device_write(machine, slot_replace_ram::storing, 0);  // a creature
        set_screen_state(machine, screen::slot_replace);
        // Leaves without storing or journaling the creature; only the slot_replace screen has been
        // prepared.
        return;
    }
    eeprom_to_ram(machine, static_cast<u16>(walk_data::route_creatures + 16 * (creature - 1)),
                  static_cast<u16>(SCRATCH + walk_data::caught_slot_length * free_slot), 16);
    ram_to_eeprom(machine, walk_data::caught_slots, SCRATCH, 48);
    journal_after_route_copy(machine, journal_kind::creature_caught, 0, 0, creature);
}

void store_special_creature(Machine& machine) {
    write_be16(machine, ram::transfer_end, IDENTITY_END);
    // A nonzero n selects a flag in the identity record that lets this creature be taken once.
    // With n = 0 only the event flag below is checked.
    u8 n = eeprom_read_byte(machine, walk_data::special_creature_flag);
    if (n != 0) {
        read_redundant_record(machine, IDENTITY_RECORD, SCRATCH);
        if (identity_flag_set(machine, SCRATCH, n)) return;
    }
    u8 flags = eeprom_read_byte(machine, walk_data::event_flags);
    if (flags & walk_data::EVENT_SPECIAL_CREATURE) return;
    // The buffer starts right after the identity record, so the copies leave that image intact in
    // scratch for the flag change further down.
    u16 buffer = read_be16(machine, ram::transfer_end);
    copy_eeprom(machine, 0xBF08, 0xBA44, 16, buffer, 368);
    // The first three targets join up: 0xBA44 + 16 = 0xBA54, and 0xBA54 + 44 = 0xBA80.
    copy_eeprom(machine, 0xBF18, 0xBA54, 44, buffer, 368);
    copy_eeprom(machine, 0xBF7C, 0xBA80, 368, buffer, 368);
    copy_eeprom(machine, 0xC6FC, 0xBC00, 320, buffer, 368);
    write_be16(machine, ram::transfer_end, static_cast<u16>(buffer + 368));
    // Set after the data is in place, so the flag does not announce a creature whose copies are
    // still incomplete.
    eeprom_write_byte(machine, walk_data::event_flags, flags | walk_data::EVENT_SPECIAL_CREATURE);
    if (n != 0) {
        set_ram_bits(machine, identity_flag_byte(SCRATCH, n), identity_flag_mask(n));
        write_redundant_record(machine, IDENTITY_RECORD, SCRATCH);
    }
    journal_after_route_copy(machine, journal_kind::special_creature_caught, 1, 0, 4);
}

}  // namespace

void walk_start(Machine& machine) {
    // While both copies hold 0xA5, a restart makes cold_boot repeat the commit. The marker must
    // therefore be written before the first staged byte moves and cleared only after the last.
    write_commit_marker(machine, 0xA5);
    commit_staged_data(machine);
    write_commit_marker(machine, 0x00);

    clear_journal_kinds(machine);
    // A u32 counter can pass 0xFFFF, where a u16 would wrap to 0 and never end the loop.
    for (u32 address = walk_data::partner_history; address <= walk_data::partner_history_last; ++address)
        write_constant(machine, static_cast<u16>(address), 0);

    write_be16(machine, ram::event_steps, 0);
    device_write(machine, ram::journal_next, 0);
    write_be16(machine, ram::watts, 0);
    write_be16(machine, ram::minute_count, 0);
    // Stores the status block once the counters above are zero, so the stored state matches the
    // new walk.
    save_status_block(machine);
    set_ram_bits(machine, ram::activity_flags, ACTIVITY_REGISTERED | ACTIVITY_COMPANION_WALKS);

    constexpr u16 identity = ram::identity_copy;
    read_redundant_record(machine, IDENTITY_RECORD, identity);
    // Sets bits 0 and 1, clears bit 2 and keeps bits 3–7, so 0x0E becomes 0x0B. cold_boot later
    // rebuilds the activity flags from bits 0 and 1.
    device_write(machine, identity + 91, static_cast<u8>((ram_read(machine, identity + 91) & 0xF8) | 3));
    // Only bytes 0–15, 72–89 and 92–93 come from the peer. The other bytes keep the walker's own
    // values, apart from byte 91 above and bytes 94–95 below.
    copy_ram(machine, identity + 0, ram::peer_record + 0, 16);
    copy_ram(machine, identity + 72, ram::peer_record + 72, 18);  // bytes 72–89
    copy_ram(machine, identity + 92, ram::peer_record + 92, 2);
    device_write(machine, identity + 94, 0x00);
    device_write(machine, identity + 95, 0x02);
    write_redundant_record(machine, IDENTITY_RECORD, identity);

    journal_with_route_copy(machine, journal_kind::walk_start, settings_variant(machine), 0, 0);

    for (u16 address = walk_data::caught_slots; address <= walk_data::walk_slots_last; ++address) write_constant(machine, address, 0);
}

void home_event_start(Machine& machine, u8 kind) {
    device_write(machine, event_message_ram::event_kind, kind);
    // Two bytes per event, with kind 1 at 0xBD86 and kind 7 at 0xBD92. They are copied singly and
    // keep their byte order.
    u16 script = static_cast<u16>(event_scripts + 2 * kind);
    device_write(machine, event_message_ram::script_record, device_read(machine, script));
    device_write(machine, event_message_ram::script_record + 1, device_read(machine, static_cast<u16>(script + 1)));
    set_screen_state(machine, screen::event_message);
    write_be16(machine, ram::event_seconds, 0);

    u16 value = 0;
    switch (kind) {
    case 1: {
        write_be16(machine, ram::transfer_end, ROUTE_COPY_END);
        value = store_event_item(machine);
        break;
    }
    case 2:
    case 3:
    case 4: {
        u8 won = kind == 2 ? 50 : kind == 3 ? 20 : 10;
        device_write(machine, event_message_ram::shown_value, won);
        add_watts(machine, won);
        // add_watts changes only the RAM balance, so the block is saved here.
        save_status_block(machine);
        break;
    }
    case 7:
        start_new_companion(machine);
        break;
    default:
        device_write(machine, event_message_ram::shown_value, 0);
        break;
    }

    // Events 1–7 are journaled as kinds 17–23. The value is the item id for event 1 and 0 for the
    // others.
    journal_with_route_copy(machine, static_cast<u8>(kind + 16), settings_variant(machine), value, 0);

    u8 pick = 0;
    // Picks 0–2 after dropping the three lowest bits, which repeat with very short periods in this
    // kind of generator. A draw of 47 gives 5, then 2. Other events do not advance the generator.
    if (kind >= 2 && kind <= 5) pick = static_cast<u8>(((random_next(machine) >> 3) % 3));
    device_write(machine, event_message_ram::line_offset, pick);
}

void catch_store(Machine& machine) {
    u8 creature = ram_read(machine, ram::screen_sub);
    if (creature >= 1 && creature <= 3)
        store_route_creature(machine, creature);
    else if (creature == 4)
        store_special_creature(machine);
}
