/*
 * Swaps one of three stored finds for a new one, and draws the slots with the name of the one
 * under the cursor. screen_step is the slot, 0 to 2, screen_sub says which find is new, and the
 * storing byte chooses between items and creatures; the find and its kind must be set before this
 * input runs. Storing loads the slot table into image_scratch, changes one record, writes the
 * table back and then adds a journal entry.
 */
#include "firmware/ui/slot_replace_screen.h"

#include <initializer_list>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/journal/event_journal.h"
#include "firmware/journal/walk_data.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_pictures.h"
#include "firmware/ui/screen_sounds.h"
#include "firmware/ui/screen_state.h"

namespace {

constexpr u16 SCRATCH = ram::image_scratch;
constexpr u8 LAST_SLOT = 2;

// What is being stored: 0 a creature, 1 an item. Any other value stores nothing.
constexpr u8 STORING_CREATURE = 0;
constexpr u8 STORING_ITEM = 1;
u8 storing(const Machine& machine) { return ram_read(machine, slot_replace_ram::storing); }
bool replacing_item(const Machine& machine) { return storing(machine) == STORING_ITEM; }

// item counts from 0. Just the two id bytes of the 4-byte slot change and the other two are
// written back as they were; for slot 2 those are bytes 8 and 9 of the 12.
void replace_item(Machine& machine, u8 slot, u8 item) {
    load_eeprom(machine, walk_data::found_slots, SCRATCH, 12);
    u16 id_address = static_cast<u16>(walk_data::route_item_ids + 2 * item);
    u16 record = static_cast<u16>(SCRATCH + walk_data::item_slot_length * slot);
    device_write(machine, record, eeprom_read_byte(machine, id_address));
    device_write(machine, static_cast<u16>(record + 1), eeprom_read_byte(machine, static_cast<u16>(id_address + 1)));
    ram_to_eeprom(machine, walk_data::found_slots, SCRATCH, 12);
    journal_after_route_copy(machine, journal_kind::item_found, 0, read_be16(machine, record), 0);
}

// creature counts from 1, unlike item, so 1 copies the first route record. The whole 16-byte
// record is replaced: slot 1 is bytes 16–31 of the 48.
void replace_creature(Machine& machine, u8 slot, u8 creature) {
    load_eeprom(machine, walk_data::caught_slots, SCRATCH, 48);
    eeprom_to_ram(machine, static_cast<u16>(walk_data::route_creatures + 16 * (creature - 1)), static_cast<u16>(SCRATCH + 16 * slot), 16);
    ram_to_eeprom(machine, walk_data::caught_slots, SCRATCH, 48);
    journal_after_route_copy(machine, journal_kind::creature_caught, 0, 0, creature);
}

void draw_slot_item_name(Machine& machine, u8 cursor) {
    constexpr u16 slot_id = SCRATCH + 20;  // after the route's ten item ids
    write_be16(machine, ram::transfer_end, slot_id);
    load_eeprom(machine, static_cast<u16>(walk_data::found_slots + 4 * cursor), slot_id, 2);
    u16 id = read_be16(machine, slot_id);
    load_picture(machine, walk_data::route_item_ids, 20);
    // The position of the slot's id among the route's ids selects the picture: k = 2 loads from
    // 0xA8BE + 768. With no match, no name is drawn.
    for (u16 k = 0; k < 10; ++k) {
        if (read_be16(machine, static_cast<u16>(SCRATCH + 2 * k)) != id) continue;
        load_picture(machine, static_cast<u16>(picture::item_names + 384 * k), 384);
        frame_buffer_border(machine, 96, SCRATCH, 15);
        draw_image(machine, 0, 48, SCRATCH, 96, 16);
        // The name picture has overwritten the ids in scratch, so the search cannot go on after a
        // match.
        return;
    }
}

void draw_slot_creature_name(Machine& machine, u8 cursor) {
    write_be16(machine, ram::transfer_end, SCRATCH + 64);  // past the records route_creature_of_slot reads
    int k = route_creature_of_slot(machine, static_cast<u16>(walk_data::caught_slots + 16 * cursor));
    // A slot whose creature is not one of the route's gives −1 and gets no name.
    if (k >= 0) draw_lower_box_name(machine, static_cast<u16>(picture::creature_names + 320 * k));
}

}  // namespace

void slot_replace_input(Machine& machine) {
    u8 pressed = buttons_pressed(machine);
    if (pressed & BUTTON_LEFT) {
        u8 cursor = ram_read(machine, ram::screen_step);
        if (cursor == 0) {
            go_home_with_sound(machine, sound::back);
        } else {
            device_write(machine, ram::screen_step, static_cast<u8>(cursor - 1));
            play_sound(machine, sound::cursor);
        }
    }
    // LEFT on slot 0 has gone home by now; without this check, a RIGHT or CENTRE pressed with it
    // would still move the cursor or replace a slot.
    if (!still_on_screen(machine, screen::slot_replace)) return;
    if (pressed & BUTTON_RIGHT) {
        u8 cursor = ram_read(machine, ram::screen_step);
        if (cursor >= LAST_SLOT) {
            play_sound(machine, sound::back);
        } else {
            device_write(machine, ram::screen_step, static_cast<u8>(cursor + 1));
            play_sound(machine, sound::cursor);
        }
    }
    if (pressed & BUTTON_CENTRE) {
        // Read after the moves, so LEFT with CENTRE on slot 2 replaces slot 1.
        u8 slot = ram_read(machine, ram::screen_step);
        u8 find = ram_read(machine, ram::screen_sub);
        // Creature number 0 stores nothing, which also keeps creature - 1 from pointing before the
        // route table. The screen goes home whether or not something was stored.
        if (storing(machine) == STORING_ITEM)
            replace_item(machine, slot, find);
        else if (storing(machine) == STORING_CREATURE && find != 0)
            replace_creature(machine, slot, find);
        go_home_with_sound(machine, sound::confirm);
    }
}

void slot_replace_render(Machine& machine) {
    u8 cursor = ram_read(machine, ram::screen_step);
    draw_eeprom_picture(machine, picture::back_arrow, 0, 0, 8, 16);
    draw_eeprom_picture(machine, picture::slot_replace_title, 8, 0, 80, 16);
    load_picture(machine, picture::bobbing_arrow, 32);
    u16 arrow = (ram_read(machine, ram::frame_count) & 1) ? SCRATCH + 16 : SCRATCH;
    // x is 24, 44 or 64, in line with the three icons below. The arrow is drawn before the icon is
    // loaded, since that load overwrites the first frame.
    draw_image(machine, static_cast<u8>(20 * cursor + 24), 24, arrow, 8, 8);
    load_picture(machine, replacing_item(machine) ? picture::item_icon : picture::creature_icon, 16);
    for (u8 x : {24, 44, 64}) draw_image(machine, x, 32, SCRATCH, 8, 8);
    if (replacing_item(machine))
        draw_slot_item_name(machine, cursor);
    else
        draw_slot_creature_name(machine, cursor);
}
