/*
 * Lets the user walk through the walker's holdings and, on a second screen, the items received.
 * Each screen has a bit mask of filled slots, and the cursor is a bit number in the current one.
 * Left and right jump between set bits; going past the end of the holdings leads to the received
 * items, if there are any, and going left past their start leads back. Rendering reads the masks
 * and the cursor without changing them.
 */
#include "firmware/ui/inventory_screens.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/timing/random_finds.h"
#include "firmware/journal/walk_data.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_pictures.h"
#include "firmware/ui/screen_sounds.h"
#include "firmware/ui/screen_state.h"

namespace {

constexpr u16 SCRATCH = ram::image_scratch;
using namespace picture;

u16 holdings_mask(const Machine& machine) { return read_be16(machine, inventory_ram::holdings_mask); }
u16 received_mask(const Machine& machine) { return read_be16(machine, inventory_ram::received_mask); }
u8 cursor(const Machine& machine) { return ram_read(machine, inventory_ram::cursor); }
u8 animation_frame(const Machine& machine) { return ram_read(machine, ram::frame_count) & 1; }

// Both callers first make sure that the received mask is not 0, so there is a slot to land on.
void enter_received_items(Machine& machine, u8 sound) {
    device_write(machine, ram::screen_sub, 9);
    first_set_slot_after(machine, received_mask(machine));
    set_screen_state(machine, screen::received_items);
    play_sound(machine, sound);
}

// An empty mask gives -1, which would become 255 as a slot number; the caller tests for 0 first.
int highest_set_bit(u16 mask) {
    for (int bit = 15; bit >= 0; --bit)
        if (mask & (1u << bit)) return bit;
    return -1;
}

// The bobbing arrow above grid cell `index`; the companion's cell stands apart at (8, 16).
void draw_grid_cursor(Machine& machine, u8 index, bool companion_cell) {
    load_picture(machine, static_cast<u16>(bobbing_arrow + 16 * animation_frame(machine)), 16);
    if (companion_cell)
        draw_image(machine, 8, 16, SCRATCH, 8, 8);
    else
        draw_image(machine, static_cast<u8>(16 + 8 * (index % 5)), static_cast<u8>(16 + 16 * (index / 5)), SCRATCH, 8, 8);
}

u16 eeprom_be16(Machine& machine, u16 address) {
    return static_cast<u16>(eeprom_read_byte(machine, address) << 8 | eeprom_read_byte(machine, static_cast<u16>(address + 1)));
}

// The index is a bit of the holdings mask: 0 the companion, 1 to 3 caught creatures, 4 the special
// creature, 5 the letter, 6 to 8 found items, 9 the special gift.
void draw_selected_holding(Machine& machine, u8 index) {
    if (index == 0) {
        draw_eeprom_picture(machine, static_cast<u16>(companion_walk + 192 * animation_frame(machine)), 60, 24, 32, 24);
        draw_lower_box_name(machine, companion_name);
    } else if (index <= 3) {
        int k = route_creature_of_slot(machine, static_cast<u16>(walk_data::caught_slots + 16 * (index - 1)));
        // A negative result means no match among the route's creatures; picture and name are then
        // both left out.
        if (k >= 0) {
            draw_creature_sprite(machine, k, 60, 24);
            draw_lower_box_name(machine, static_cast<u16>(creature_names + 320 * k));
        }
    } else if (index == 4) {
        load_picture(machine, animation_frame(machine) ? special_creature_walk_second : special_creature_walk, 384);
        draw_image(machine, 60, 24, SCRATCH, 32, 24);
        draw_lower_box_name(machine, special_creature_name);
    } else if (index == 5) {
        draw_eeprom_picture(machine, letter, 60, 24, 32, 24);
        draw_message(machine, 48, 17, 15, false);
    } else if (index <= 8) {
        draw_eeprom_picture(machine, gift_box, 60, 24, 32, 24);
        // Slots are 4 bytes long and begin with the item number, high byte first: index 7 reads
        // from found_slots + 4.
        draw_item_name(machine, eeprom_be16(machine, static_cast<u16>(walk_data::found_slots + 4 * (index - 6))));
    } else if (index == 9) {
        draw_eeprom_picture(machine, gift_box, 60, 24, 32, 24);
        load_picture(machine, special_gift_name, 384);
        frame_buffer_border(machine, 96, SCRATCH, 15);
        draw_image(machine, 0, 48, SCRATCH, 96, 16);
    }
}

struct GridIcon {
    u8 bit;
    u16 icon;
    u8 x, y;
};
// Order in this table is free, but each position must stay 8 pixels below the arrow that
// draw_grid_cursor places for the same bit.
constexpr GridIcon holdings_grid[] = {
    {0, creature_icon, 8, 24}, {1, creature_icon, 24, 24}, {2, creature_icon, 32, 24}, {3, creature_icon, 40, 24},
    {4, special_creature_icon, 48, 24},       {6, item_icon, 24, 40},     {7, item_icon, 32, 40},     {8, item_icon, 40, 40},
    {9, special_gift_icon, 48, 40}, {5, letter_icon, 16, 40},
};

}  // namespace

void inventory_input(Machine& machine) {
    u8 pressed = buttons_pressed(machine);
    if (pressed & BUTTON_LEFT) {
        // The companion in slot 0 is the first cell, so left from there returns to the menu, as it
        // does when no earlier slot is filled.
        if (cursor(machine) == 0 || !previous_set_slot(machine, holdings_mask(machine)))
            back_to_menu(machine, sound::back);
        else
            play_sound(machine, sound::cursor);
    }
    // With several buttons down at once, left may already have changed the screen; without this
    // test right would act on a screen that has been left.
    if (!still_on_screen(machine, screen::inventory)) return;
    if (pressed & BUTTON_RIGHT) {
        // Here false means the cursor moved and true that no later slot is filled, the reverse of
        // previous_set_slot.
        if (!next_set_slot(machine, holdings_mask(machine)))
            play_sound(machine, sound::cursor);
        else if (received_mask(machine) != 0)
            enter_received_items(machine, sound::cursor);
        else
            play_sound(machine, sound::back);
    }
    if (!still_on_screen(machine, screen::inventory)) return;
    if (pressed & BUTTON_CENTRE) {
        if (received_mask(machine) != 0)
            enter_received_items(machine, sound::confirm);
        else
            go_home_with_sound(machine, sound::confirm);
    }
}

void received_items_input(Machine& machine) {
    u8 pressed = buttons_pressed(machine);
    if (pressed & BUTTON_LEFT) {
        if (previous_set_slot(machine, received_mask(machine))) {
            play_sound(machine, sound::cursor);
        } else if (holdings_mask(machine) != 0) {
            // Going back lands on the last filled holding, so the two screens behave like one long
            // row.
            device_write(machine, ram::screen_sub, static_cast<u8>(highest_set_bit(holdings_mask(machine))));
            set_screen_state(machine, screen::inventory);
            play_sound(machine, sound::cursor);
        } else {
            play_sound(machine, sound::back);
        }
    }
    if (!still_on_screen(machine, screen::received_items)) return;
    // At the last item right just plays the other sound, so no screen test is needed before the
    // centre button.
    if (pressed & BUTTON_RIGHT) play_sound(machine, next_set_slot(machine, received_mask(machine)) ? sound::back : sound::cursor);
    if (pressed & BUTTON_CENTRE) go_home_with_sound(machine, sound::confirm);
}

void inventory_render(Machine& machine) {
    u8 index = cursor(machine);
    draw_eeprom_picture(machine, inventory_title, 8, 0, 80, 16);
    draw_selected_holding(machine, index);
    draw_grid_cursor(machine, index, index == 0);
    // Two 8×16 arrows of 32 bytes each: the second goes at the left edge, and the first at the
    // right edge when there are received items to go on to.
    load_picture(machine, right_and_back_arrows, 64);
    draw_image(machine, 0, 0, SCRATCH + 0x20, 8, 16);
    if (received_mask(machine) != 0) draw_image(machine, 88, 0, SCRATCH, 8, 16);
    u16 holdings = holdings_mask(machine);
    for (const GridIcon& cell : holdings_grid)
        if (holdings & (1u << cell.bit)) draw_eeprom_picture(machine, cell.icon, cell.x, cell.y, 8, 8);
}

void received_items_render(Machine& machine) {
    u8 index = cursor(machine);
    draw_eeprom_picture(machine, corner_arrows, 0, 0, 8, 16);
    draw_eeprom_picture(machine, inventory_title, 8, 0, 80, 16);
    draw_eeprom_picture(machine, parcel, 60, 24, 32, 24);
    draw_grid_cursor(machine, index, false);
    u16 received = received_mask(machine);
    // Loaded after draw_grid_cursor, which leaves its arrow in the scratch buffer; one load then
    // serves up to ten cells. Slot 6 is drawn at x = 24, y = 40.
    load_picture(machine, item_icon, 16);
    for (u8 k = 0; k < 10; ++k)
        if (received & (1u << k)) draw_image(machine, static_cast<u8>(16 + 8 * (k % 5)), static_cast<u8>(24 + 16 * (k / 5)), SCRATCH, 8, 8);
    draw_item_name(machine, eeprom_be16(machine, static_cast<u16>(walk_data::received_slots + 4 * index)));
}
