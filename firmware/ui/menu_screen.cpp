#include "firmware/ui/menu_screen.h"

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/state/watts.h"
#include "firmware/timing/random_finds.h"
#include "firmware/timing/step_detection.h"
#include "firmware/ui/connect_screen.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_pictures.h"
#include "firmware/ui/screen_sounds.h"
#include "firmware/ui/screen_state.h"

namespace {

constexpr u16 SCRATCH = ram::image_scratch;
constexpr u16 menu_costs = 0xBF0E;   // ROM: watts each item costs
constexpr u16 icon_rows = 0xBF14;    // ROM: row of each item's icon in its 16×32 cell
constexpr u8 LAST_ITEM = 5;

// screen_sub while a refusal message is shown.
constexpr u8 REFUSED_WATTS = 1;
constexpr u8 REFUSED_NO_COMPANION = 2;
constexpr u8 REFUSED_NOTHING_HELD = 3;

void refuse(Machine& machine, u8 reason) {
    device_write(machine, ram::screen_sub, reason);
    play_sound(machine, sound::refused);
}

void open_screen(Machine& machine, u8 state) {
    device_write(machine, ram::screen_sub, 0);
    device_write(machine, ram::screen_step, 0);
    set_screen_state(machine, state);
    play_sound(machine, sound::confirm);
}

// Item 4: the holdings grid, or the received items when nothing else is held.
void open_inventory(Machine& machine) {
    inventory_scan(machine);
    u16 holdings = holdings_mask_of_scan(machine);
    u16 received = received_mask_of_scan(machine);
    u8 next;
    u16 next_mask;
    if (holdings != 0) {
        write_be16(machine, inventory_ram::holdings_mask, holdings);
        next = screen::inventory;
        next_mask = holdings;
    } else if (received == 0) {
        refuse(machine, REFUSED_NOTHING_HELD);
        return;
    } else {
        // Only the high byte of the empty holdings mask is copied over; the low byte is cleared.
        device_write(machine, inventory_ram::holdings_mask, ram_read(machine, ram::inventory_masks));
        device_write(machine, inventory_ram::holdings_mask + 1, 0);
        next = screen::received_items;
        next_mask = received;
    }
    write_be16(machine, inventory_ram::received_mask, received);
    device_write(machine, inventory_ram::cursor, 9);
    first_set_slot_after(machine, next_mask);
    set_screen_state(machine, next);
    play_sound(machine, sound::confirm);
}

void choose_item(Machine& machine, u8 item) {
    u8 cost = device_read(machine, static_cast<u16>(menu_costs + item));
    if (read_be16(machine, ram::watts) < cost) {
        refuse(machine, REFUSED_WATTS);
        return;
    }
    switch (item) {
    case 0:
        if (!ram_bit(machine, ram::activity_flags, ACTIVITY_COMPANION_WALKS)) {
            refuse(machine, REFUSED_NO_COMPANION);
            return;
        }
        spend_watts(machine, cost);
        set_screen_state(machine, screen::encounter_search);
        draw_encounter(machine);
        play_sound(machine, sound::confirm);
        break;
    case 1:
        spend_watts(machine, cost);
        start_item_search(machine);
        set_screen_state(machine, screen::item_search);
        play_sound(machine, sound::confirm);
        break;
    case 2:
        start_connect(machine);
        break;
    case 3:
        open_screen(machine, screen::profile);
        break;
    case 4:
        open_inventory(machine);
        break;
    case 5:
        open_screen(machine, screen::settings);
        break;
    default:
        break;
    }
}

void draw_item_cell(Machine& machine, u8 item, bool selected) {
    for (u16 i = 0; i < 128; ++i) device_write(machine, static_cast<u16>(ram::compose_canvas + i), 0);
    u8 row = device_read(machine, static_cast<u16>(icon_rows + item));
    if (selected) {
        load_picture(machine, static_cast<u16>(picture::bobbing_arrow + 16 * (ram_read(machine, ram::frame_count) & 1)), 16);
        compose_image(machine, 8, 8, SCRATCH, 4, static_cast<u8>(row - 8), ram::compose_canvas);
    }
    load_picture(machine, static_cast<u16>(picture::menu_icons + 64 * item), 64);
    compose_image(machine, 16, 16, SCRATCH, 0, row, ram::compose_canvas);
    draw_image(machine, static_cast<u8>(16 * item), 16, ram::compose_canvas, 16, 32);
}

// The balance, and for the two games their cost (fixed digits: 10 and 3) before it.
void draw_costs_and_balance(Machine& machine, u8 item) {
    draw_number(machine, 72, 48, read_be16(machine, ram::watts), false);
    if (item == 1) draw_digit(machine, 8, 48, 3);
    if (item == 0) {
        draw_digit(machine, 8, 48, 0);
        draw_digit(machine, 0, 48, 1);
    }
    load_picture(machine, picture::watt_symbol, 64);
    draw_image(machine, 80, 48, SCRATCH, 16, 16);
    if (item <= 1) {
        draw_image(machine, 24, 48, SCRATCH, 16, 16);
        draw_eeprom_picture(machine, picture::cost_separator, 40, 48, 8, 16);
    }
}

}  // namespace

void menu_input(Machine& machine) {
    u8 pressed = buttons_pressed(machine);
    if (ram_read(machine, ram::screen_sub) != 0) {
        if (pressed & BUTTON_ANY) {
            device_write(machine, ram::screen_sub, 0);
            play_sound(machine, sound::confirm);
        }
        return;
    }
    if (pressed & BUTTON_CENTRE) {
        choose_item(machine, ram_read(machine, ram::menu_cursor));
        return;
    }
    if (pressed & BUTTON_LEFT) {
        u8 cursor = ram_read(machine, ram::menu_cursor);
        if (cursor == 0) {
            go_home_with_sound(machine, sound::back);
        } else {
            device_write(machine, ram::menu_cursor, static_cast<u8>(cursor - 1));
            play_sound(machine, sound::cursor);
        }
    }
    if (!still_on_screen(machine, screen::menu)) return;
    if (pressed & BUTTON_RIGHT) {
        u8 cursor = ram_read(machine, ram::menu_cursor);
        if (cursor == LAST_ITEM) {
            go_home_with_sound(machine, sound::back);
        } else {
            device_write(machine, ram::menu_cursor, static_cast<u8>(cursor + 1));
            play_sound(machine, sound::cursor);
        }
    }
}

void menu_render(Machine& machine) {
    u8 cursor = ram_read(machine, ram::menu_cursor);
    draw_eeprom_picture(machine, static_cast<u16>(picture::menu_titles + 320 * cursor), 8, 0, 80, 16);
    for (u8 item = 0; item <= LAST_ITEM; ++item) draw_item_cell(machine, item, item == cursor);
    u8 refusal = ram_read(machine, ram::screen_sub);
    if (refusal == 0)
        draw_costs_and_balance(machine, cursor);
    else if (refusal <= 3)
        draw_message(machine, 48, static_cast<u8>(19 + refusal), 15, true);
    load_picture(machine, picture::corner_arrows, 64);
    draw_image(machine, 0, 0, SCRATCH, 8, 16);
    draw_image(machine, 88, 0, SCRATCH + 32, 8, 16);
}
