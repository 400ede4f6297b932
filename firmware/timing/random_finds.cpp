/*
 * Makes the random draws behind encounters, item searches and catches, and stores the results in
 * RAM for the screens. A draw typically steps the shared generator, compares a remainder of 0–99
 * with a chance byte, and tests today's steps against a threshold from EEPROM. The EEPROM blocks
 * are loaded into image_scratch and the RAM behind it, with transfer_end marking where the next
 * block goes, so the order of loads decides what is overwritten. A low bit in the settings byte
 * selects the variant rules, which add a special creature and a special gift. The last two
 * functions only move a list cursor and draw nothing.
 */
#include "firmware/timing/random_finds.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/journal/event_journal.h"
#include "firmware/journal/walk_data.h"
#include "firmware/state/watts.h"

namespace {

constexpr u16 SCRATCH = ram::image_scratch;
constexpr u16 SPECIAL_RULE_RAM = SCRATCH;
// The identity record, stored gift and gift block lie one after another from SCRATCH, so the three
// can be held at once while a gift is given.
constexpr u16 STORED_GIFT_RAM = SCRATCH + IDENTITY_RECORD.length;  // after the identity record
constexpr u16 GIFT_RAM = STORED_GIFT_RAM + walk_data::stored_gift_length;
constexpr u16 GIFT_BLOCK_LENGTH = 124;
constexpr u16 catch_chance_table = 0xBB44;  // ROM asset window, by catch level
constexpr u16 first_stage_time = 0xBF1A;    // ROM asset window: the time of stage 0

u32 today_steps(const Machine& machine) { return read_be32(machine, ram::today_steps); }
u8 settings_variant(const Machine& machine) { return ram_read(machine, ram::settings_byte) & 0x01; }
u8 var(const Machine& machine, u16 address) { return ram_read(machine, address); }
void set(Machine& machine, u16 address, u8 value) { device_write(machine, address, value); }

// The three found-item slots into image_scratch; returns the first empty one, 3 when all are used.
u8 read_found_slots(Machine& machine) {
    load_eeprom(machine, walk_data::found_slots, SCRATCH, 12);
    for (u8 slot = 0; slot < 3; ++slot)
        if (!slot_in_use(machine, static_cast<u16>(SCRATCH + walk_data::item_slot_length * slot))) return slot;
    return 3;
}

// Reads the route block into RAM at transfer_end and advances transfer_end past it.
u16 read_route_block_at_transfer_end(Machine& machine) {
    u16 at = read_be16(machine, ram::transfer_end);
    load_eeprom(machine, walk_data::route_block, at, walk_data::route_block_length);
    return at;
}

// Journals with the route block at `route`, the entry buffer at transfer_end (advanced by 136).
void journal_after_route(Machine& machine, u16 route, u8 kind, u8 flag, u16 value, u8 variant) {
    // The buffer is claimed by moving transfer_end before the journal call, so later loads at
    // transfer_end land behind the entry.
    u16 entry = read_be16(machine, ram::transfer_end);
    write_be16(machine, ram::transfer_end, static_cast<u16>(entry + walk_data::journal_entry_length));
    journal_append(machine, route, entry, kind, flag, value, variant);
}

bool identity_flag_set(Machine& machine, u8 n) {
    return (ram_read(machine, identity_flag_byte(SCRATCH, n)) & identity_flag_mask(n)) != 0;
}

// The special creature's rules; true when it is met. Leaves the generator stepped when its
// chance was drawn.
bool special_creature_met(Machine& machine) {
    // This byte numbers the identity flag that marks the creature as already met; 0 means there is
    // no such flag to test.
    u8 n = eeprom_read_byte(machine, walk_data::special_creature_flag);
    write_be16(machine, ram::transfer_end, STORED_GIFT_RAM);
    if (n != 0) {
        read_redundant_record(machine, IDENTITY_RECORD, SCRATCH);
        if (identity_flag_set(machine, n)) return false;
    }
    if (eeprom_read_byte(machine, walk_data::event_flags) & walk_data::EVENT_SPECIAL_CREATURE) return false;
    load_eeprom(machine, walk_data::special_creature_rule, SPECIAL_RULE_RAM, 4);
    // Too few steps end the test before the generator is touched, so later draws are the same as
    // if no rule existed. Reaching the threshold exactly is enough.
    if (today_steps(machine) < read_le16(machine, SPECIAL_RULE_RAM)) return false;
    u32 x = random_next(machine);
    // A chance of 30 passes for remainders 0–29; 0 never passes and 100 always does.
    return x % 100 < ram_read(machine, SPECIAL_RULE_RAM + 2);
}

// Route creature 0–2 by the route's step thresholds and chances.
u8 route_creature(Machine& machine) {
    // One draw serves both tests, so the chances are cumulative. With both thresholds reached and
    // chances 10 and 40, r = 5 gives creature 0, r = 25 gives creature 1 and r = 70 gives creature
    // 2. If the first threshold is not reached, r = 5 gives creature 1.
    u32 r = random_next(machine) % 100;
    load_eeprom(machine, walk_data::route_block, SCRATCH, walk_data::route_block_length);
    u32 t = today_steps(machine);
    for (u8 creature = 0; creature < 2; ++creature) {
        u16 threshold = read_le16(machine, static_cast<u16>(SCRATCH + walk_data::creature_threshold_offset + 2 * creature));
        u8 chance = ram_read(machine, static_cast<u16>(SCRATCH + walk_data::creature_chance_offset + creature));
        if (t >= threshold && r < chance) return creature;
    }
    // Creature 2 is the fallback and has no threshold or chance of its own here.
    return 2;
}

// The variant route's find: the special gift when all its tests pass. Returns whether it was given.
bool give_special_gift(Machine& machine) {
    // Anything loaded at transfer_end now lands behind the gift block and leaves it intact.
    write_be16(machine, ram::transfer_end, GIFT_RAM + GIFT_BLOCK_LENGTH);
    eeprom_to_ram(machine, walk_data::gift_block, GIFT_RAM, GIFT_BLOCK_LENGTH);
    if (today_steps(machine) < read_le16(machine, GIFT_RAM + 0x4A)) return false;
    u32 x = random_next(machine);
    // Eight bits of the draw are reduced to 0–99: 130 becomes 30 and passes a chance of 31 but not
    // of 30.
    if (((x >> 3) & 0xFF) % 100 >= ram_read(machine, GIFT_RAM + 0x4C)) return false;
    eeprom_to_ram(machine, walk_data::stored_gift, STORED_GIFT_RAM, walk_data::stored_gift_length);
    // The stored gift is read first because only one can be held: a gift still in its slot blocks
    // a new one, and nothing has been written to EEPROM yet.
    if (slot_in_use(machine, STORED_GIFT_RAM + 6)) return false;
    u8 n = ram_read(machine, GIFT_RAM + 0x7B);
    if (n != 0) {
        read_redundant_record(machine, IDENTITY_RECORD, SCRATCH);
        if (identity_flag_set(machine, n)) return false;
        // The flag is saved before the gift itself, and a later call with the same number then
        // returns false above.
        set_ram_bits(machine, identity_flag_byte(SCRATCH, n), identity_flag_mask(n));
        write_redundant_record(machine, IDENTITY_RECORD, SCRATCH);
    }
    u16 route = read_route_block_at_transfer_end(machine);
    // Route items use 0–9, so 10 tells the special gift apart from them.
    device_write(machine, item_search_ram::found_index, 10);
    // The stored form is packed: bytes 0–5 come from the start of the gift block, bytes 6–7 from
    // its offset 0x48, and the 384 bytes copied afterwards follow from byte 8.
    for (u16 i = 0; i < 4; ++i) device_write(machine, STORED_GIFT_RAM + i, ram_read(machine, GIFT_RAM + i));
    for (u16 i = 0; i < 2; ++i) {
        device_write(machine, STORED_GIFT_RAM + 4 + i, ram_read(machine, GIFT_RAM + 4 + i));
        device_write(machine, STORED_GIFT_RAM + 6 + i, ram_read(machine, GIFT_RAM + 0x48 + i));
    }
    eeprom_to_ram(machine, 0xCA3C, STORED_GIFT_RAM + 8, 384);
    ram_to_eeprom(machine, walk_data::stored_gift, STORED_GIFT_RAM, walk_data::stored_gift_length);
    u8 flags = eeprom_read_byte(machine, walk_data::event_flags);
    eeprom_write_byte(machine, walk_data::event_flags, flags | walk_data::EVENT_SPECIAL_GIFT);
    if (ram_bit(machine, ram::activity_flags, ACTIVITY_COMPANION_WALKS))
        journal_after_route(machine, route, journal_kind::special_gift_found, 1, read_be16(machine, STORED_GIFT_RAM + 6), 0);
    return true;
}

}  // namespace

void draw_encounter(Machine& machine) {
    using namespace encounter_search_ram;
    device_write(machine, creature, 0);
    u32 count_source;  // the value that gives the count; never stored by itself
    u8 count;
    // The special rules run first and only on the variant route; when they fail, the ordinary
    // route draw follows, possibly with the generator already stepped once.
    if (settings_variant(machine) && special_creature_met(machine)) {
        device_write(machine, creature, 4);
        count_source = random_successor(read_be32(machine, ram::random_state));
        count = static_cast<u8>(3 + ((count_source >> 3) & 1));
    } else {
        u8 route_index = route_creature(machine);
        device_write(machine, creature, static_cast<u8>(route_index + 1));
        count_source = random_successor(read_be32(machine, ram::random_state));
        // Rarer picks by index get fewer stages: route index 0 gives 3 or 4, index 1 gives 2 or 3,
        // index 2 gives 1 or 2, as bit 3 of the draw decides.
        count = static_cast<u8>(3 + ((count_source >> 3) & 1) - route_index);
    }
    set(machine, stages, count);
    set(machine, phase, 0);
    set(machine, cursor, 0);
    set(machine, stage, 0);
    set(machine, shake_delay, 5);
    set(machine, time_left, device_read(machine, first_stage_time));
    // The count came from a successor that was not stored, so the state saved here is two steps
    // past the one read above. Storing the first one instead would repeat it in the next draw.
    u32 last = random_successor(count_source);
    write_be32(machine, ram::random_state, last);
    set(machine, shaking_patch, static_cast<u8>((last >> 5) & 3));
    set(machine, hit_countdown, 0);
}

void start_item_search(Machine& machine) {
    using namespace item_search_ram;
    set(machine, phase, 0);
    set(machine, cursor, 0);
    set(machine, tries_left, 2);
    // The spot is 0–5; a byte of 200 gives 2. The marked spot starts at 0xFF, which matches none
    // of them.
    u32 x = random_next(machine);
    set(machine, hidden_spot, static_cast<u8>(((x >> 5) & 0xFF) % 6));
    set(machine, marked_spot, 0xFF);
    set(machine, watts_won, 0);
}

void draw_item(Machine& machine) {
    using namespace item_search_ram;
    set(machine, free_slot, read_found_slots(machine));  // transfer_end is now past the three slots
    if (!settings_variant(machine)) {
        u16 route = read_route_block_at_transfer_end(machine);
        u32 t = today_steps(machine);
        // Item 9 is the fallback when no draw succeeds, whatever its own threshold.
        u8 found = 9;
        for (u8 i = 0; i < 10; ++i) {
            // An item whose threshold is not reached is skipped without a draw. Each remaining one
            // gets a fresh draw, so earlier items in the list have the first claim.
            if (t < read_le16(machine, static_cast<u16>(route + walk_data::item_threshold_offset + 2 * i))) continue;
            u32 x = random_next(machine);
            if (((x >> 3) & 0xFF) % 100 < ram_read(machine, static_cast<u16>(route + walk_data::item_chance_offset + i))) {
                found = i;
                break;
            }
        }
        set(machine, found_index, found);
        u16 id = static_cast<u16>(route + walk_data::item_id_offset + 2 * found);
        set(machine, found_id, ram_read(machine, id));
        set(machine, static_cast<u16>(found_id + 1), ram_read(machine, static_cast<u16>(id + 1)));
        return;
    }
    if (give_special_gift(machine)) return;
    // The fewer tries used, the more watts: 2 left gives 10, 1 gives 6 and 0 gives 2.
    u8 won = static_cast<u8>(var(machine, tries_left) * 4 + 2);
    set(machine, watts_won, won);
    add_watts(machine, won);
    save_status_block(machine);
}

void record_find(Machine& machine, u8 kind) {
    u8 creature = ram_read(machine, encounter_ram::creature);
    // Resetting transfer_end lets the journal's working copies start at image_scratch.
    write_be16(machine, ram::transfer_end, SCRATCH);
    journal_after_route_copy(machine, kind, creature >= 4 ? 1 : 0, 0, creature);
}

bool roll_catch(Machine& machine) {
    // The draw comes before the zero test, so the generator steps on each call, even one that
    // cannot succeed.
    u32 x = random_next(machine);
    u8 level = var(machine, encounter_ram::creature_hp);
    if (level == 0) return false;
    return (x >> 3) % 100 < device_read(machine, static_cast<u16>(catch_chance_table + level));
}

bool next_set_slot(Machine& machine, u16 mask) {
    // The cursor is signed so that 0xFF means before the first slot. With mask 0x012, 0xFF moves
    // to 1, 1 moves to 4, and at 4 the result is true.
    i8 position = static_cast<i8>(ram_read(machine, ram::screen_sub));
    if (position == 9) return true;
    for (int index = position < 0 ? 0 : position + 1; index <= 9; ++index) {
        if (mask & (1u << index)) {
            device_write(machine, ram::screen_sub, static_cast<u8>(index));
            return false;
        }
    }
    return true;
}

void first_set_slot_after(Machine& machine, u16 mask) {
    u8 index = ram_read(machine, ram::screen_sub);
    // The search wraps past 9: mask 0x012 from 4 gives 1. Ten probes end on the starting index, so
    // a cursor of 0–9 stays where it is when the mask is empty or holds just its own bit.
    for (int probe = 0; probe < 10; ++probe) {
        index = static_cast<u8>((index + 1) % 10);
        if (mask & (1u << index)) break;
    }
    device_write(machine, ram::screen_sub, index);
}
