#include "firmware/ui/item_search.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/journal/event_journal.h"
#include "firmware/timing/random_finds.h"
#include "firmware/journal/walk_data.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_sounds.h"
#include "firmware/ui/screen_state.h"

namespace {

using namespace item_search_ram;

u8 var(const Machine& machine, u16 address) { return ram_read(machine, address); }
void set(Machine& machine, u16 address, u8 value) { device_write(machine, address, value); }

bool variant_route(const Machine& machine) { return ram_bit(machine, ram::settings_byte, 0x01); }

void choose_input(Machine& machine, u8 buttons) {
    u8 cursor_spot = var(machine, cursor);
    if (buttons & BUTTON_CENTRE) {
        if (cursor_spot == var(machine, marked_spot)) {
            play_sound(machine, 1);  // the spot already missed can't be picked again
            return;
        }
        play_sound(machine, 0);
        set(machine, phase, ITEM_SEARCH_REVEAL);
        set(machine, reveal_countdown, 4);
        return;
    }
    if (buttons & BUTTON_LEFT) {
        cursor_spot = static_cast<u8>((cursor_spot + ITEM_SEARCH_SPOTS - 1) % ITEM_SEARCH_SPOTS);
        set(machine, cursor, cursor_spot);
        play_sound(machine, 2);
    }
    if (buttons & BUTTON_RIGHT) {
        cursor_spot = static_cast<u8>((cursor_spot + 1) % ITEM_SEARCH_SPOTS);
        set(machine, cursor, cursor_spot);
        play_sound(machine, 2);
    }
}

// Judged once the reveal has run its redraws and the pick's sound has ended.
void reveal_input(Machine& machine) {
    if (var(machine, reveal_countdown) != 0 || read_be16(machine, ram::sound_ptr) != 0) return;
    u8 cursor_spot = var(machine, cursor);
    if (cursor_spot == var(machine, hidden_spot)) {
        set(machine, phase, ITEM_SEARCH_FOUND);
        draw_item(machine);
        play_sound(machine, 5);
        return;
    }
    set(machine, phase, ITEM_SEARCH_MISSED);
    play_sound(machine, 4);
    u8 tries = var(machine, tries_left);
    if (tries == 2) set(machine, marked_spot, cursor_spot);
    set(machine, tries_left, static_cast<u8>(tries - 1));
}

void found_input(Machine& machine) {
    if (variant_route(machine)) {
        go_home_with_sound(machine, 0);  // the watts were paid out by the find
        return;
    }
    u8 slot = var(machine, free_slot);
    if (slot >= 3) {
        // All found-item slots are in use: the user picks one to replace, starting in the middle.
        set(machine, ram::screen_step, 1);
        set(machine, ram::screen_vars, 1);  // item mode
        set_screen_state(machine, screen::slot_replace);
        return;
    }
    u16 record = static_cast<u16>(walk_data::found_slots + walk_data::item_slot_length * slot);
    eeprom_write_byte(machine, record, var(machine, found_id));
    eeprom_write_byte(machine, static_cast<u16>(record + 1), var(machine, static_cast<u16>(found_id + 1)));
    if (ram_bit(machine, ram::activity_flags, ACTIVITY_COMPANION_WALKS)) {
        journal_after_route_copy(machine, journal_kind::item_found, 0, read_be16(machine, found_id), 0);
    }
    go_home_with_sound(machine, 0);
}

void missed_input(Machine& machine) {
    if (var(machine, tries_left) == 0) {
        go_home_with_sound(machine, 0);
        return;
    }
    play_sound(machine, 0);
    set(machine, phase, ITEM_SEARCH_HINT);
}

}  // namespace

void item_search_input(Machine& machine) {
    u8 buttons = ram_read(machine, ram::buttons_pressed);
    bool any = (buttons & BUTTON_ANY) != 0;
    switch (var(machine, phase)) {
    case ITEM_SEARCH_CHOOSE:
        choose_input(machine, buttons);
        break;
    case ITEM_SEARCH_REVEAL:
        reveal_input(machine);
        break;
    case ITEM_SEARCH_FOUND:
        if (any) found_input(machine);
        break;
    case ITEM_SEARCH_MISSED:
        if (any) missed_input(machine);
        break;
    case ITEM_SEARCH_HINT:
        if (any) {
            play_sound(machine, 0);
            set(machine, phase, ITEM_SEARCH_CHOOSE);
        }
        break;
    default:
        break;
    }
}

// ---- The screen ----

namespace {

// EEPROM pictures of the item search.
constexpr u16 DIGITS = 0x0280;               // 8×16, 32 bytes each
constexpr u16 HEADER_LEFT = 0x1BD0;          // 32×16
constexpr u16 HEADER_RIGHT = 0x1C50;         // 24×16
constexpr u16 ROUTE_PICTURE = 0x8FBE;        // 32×24
constexpr u16 ROUTE_PICTURE_VARIANT = 0xC83C;
constexpr u16 SPOT_PICTURES = 0x1B50;        // 16×16 normal, then 16×16 marked
constexpr u16 SPOT_ARROW = 0x04F8;           // 8×8, two frames
constexpr u16 ITEM_ICON = 0x0488;            // 8×8
constexpr u16 ITEM_NAMES = 0xA8BE;           // 96×16, 384 bytes each
constexpr u16 SPECIAL_GIFT_NAME = 0xBD48;    // 96×16 inside the stored special gift
constexpr u16 ROM_WOBBLE = 0xBD82;           // four signed row offsets of the revealed spot

constexpr u8 SPOTS_Y = 24;
constexpr u8 MESSAGE_Y = 48;
constexpr u8 MESSAGE_PICK = 23;
constexpr u8 MESSAGE_FOUND = 24;
constexpr u8 MESSAGE_MISSED = 25;
constexpr u8 MESSAGE_HINT_NEAR = 26;
constexpr u8 MESSAGE_HINT_FAR = 27;
constexpr u8 MESSAGE_WATTS_WON = 15;
constexpr u8 BORDER_ALL = 15;
constexpr u8 BORDER_OPEN_TOP = 14;
constexpr u8 BORDER_OPEN_BOTTOM = 13;

u8 frame_count(const Machine& machine) { return ram_read(machine, ram::frame_count); }
u8 spot_x(u8 spot) { return static_cast<u8>(16 * spot); }

void draw_header(Machine& machine) {
    draw_eeprom_picture(machine, static_cast<u16>(DIGITS + 32 * var(machine, tries_left)), 64, 0, 8, 16);
    draw_eeprom_picture(machine, HEADER_LEFT, 32, 0, 32, 16);
    draw_eeprom_picture(machine, HEADER_RIGHT, 72, 0, 24, 16);
    u16 route = variant_route(machine) ? ROUTE_PICTURE_VARIANT : ROUTE_PICTURE;
    draw_eeprom_picture(machine, route, 0, 0, 32, 24);
}

void draw_spots(Machine& machine, u16 pictures, u8 current_phase) {
    u8 cursor_spot = var(machine, cursor);
    bool cursor_hidden = current_phase == ITEM_SEARCH_REVEAL || current_phase == ITEM_SEARCH_FOUND;
    for (u8 k = 0; k < ITEM_SEARCH_SPOTS; ++k) {
        if (k == var(machine, marked_spot)) {
            draw_image(machine, spot_x(k), SPOTS_Y, static_cast<u16>(pictures + 64), 16, 16);
        } else if (!(cursor_hidden && k == cursor_spot)) {
            draw_image(machine, spot_x(k), SPOTS_Y, pictures, 16, 16);
        }
    }
}

u8 shift_left(u8 value, int rows) { return rows >= 8 ? 0 : static_cast<u8>(value << rows); }
u8 shift_right(u8 value, int rows) { return rows >= 8 ? 0 : static_cast<u8>(value >> rows); }

// The picked spot wobbles while it is revealed: its 16×16 picture (two strips of 32 bytes)
// moves down or up by the table's row offset.
void wobble_spot(Machine& machine, u16 picture) {
    int rows = static_cast<i8>(device_read(machine, static_cast<u16>(ROM_WOBBLE + (frame_count(machine) & 3))));
    for (u16 i = 0; i < 32; ++i) {
        u16 top_at = static_cast<u16>(picture + i);
        u16 bottom_at = static_cast<u16>(picture + 32 + i);
        u8 top = ram_read(machine, top_at);
        u8 bottom = ram_read(machine, bottom_at);
        if (rows >= 0) {
            device_write(machine, bottom_at, shift_left(bottom, rows) | shift_right(top, 8 - rows));
            device_write(machine, top_at, shift_left(top, rows));
        } else {
            device_write(machine, top_at, shift_right(top, -rows) | shift_left(bottom, 8 + rows));
            device_write(machine, bottom_at, shift_right(bottom, -rows));
        }
    }
}

void draw_item_icon(Machine& machine, u8 spot, u8 y) {
    draw_eeprom_picture(machine, ITEM_ICON, static_cast<u8>(spot_x(spot) + 4), y, 8, 8);
}

void draw_found(Machine& machine) {
    draw_item_icon(machine, var(machine, cursor), SPOTS_Y);
    u8 watts = var(machine, watts_won);
    if (watts != 0) {
        draw_watts_line(machine, watts);
        draw_message(machine, MESSAGE_Y, MESSAGE_WATTS_WON, BORDER_OPEN_TOP, true);
        return;
    }
    u8 index = var(machine, found_index);
    u16 name = index < 10 ? static_cast<u16>(ITEM_NAMES + 384 * index) : SPECIAL_GIFT_NAME;
    load_picture(machine, name, 384);
    frame_buffer_border(machine, 96, ram::image_scratch, BORDER_OPEN_BOTTOM);
    draw_image(machine, 0, 32, ram::image_scratch, 96, 16);
    draw_message(machine, MESSAGE_Y, MESSAGE_FOUND, BORDER_OPEN_TOP, true);
}

// The hint after a miss: whether the hidden spot is next to the one just missed.
u8 hint_message(const Machine& machine) {
    int distance = var(machine, hidden_spot) - var(machine, cursor);
    return distance > 1 || distance < -1 ? MESSAGE_HINT_FAR : MESSAGE_HINT_NEAR;
}

}  // namespace

void item_search_render(Machine& machine) {
    u8 current_phase = var(machine, phase);
    draw_header(machine);
    u8 countdown = var(machine, reveal_countdown);
    if (countdown != 0) set(machine, reveal_countdown, static_cast<u8>(countdown - 1));

    // The reveal works on the spot pictures in image_scratch, the other phases in the canvas.
    u16 pictures = current_phase == ITEM_SEARCH_REVEAL ? ram::image_scratch : ram::compose_canvas;
    load_picture(machine, SPOT_PICTURES, 128, pictures);
    draw_spots(machine, pictures, current_phase);

    switch (current_phase) {
    case ITEM_SEARCH_REVEAL:
        wobble_spot(machine, pictures);
        draw_image(machine, spot_x(var(machine, cursor)), SPOTS_Y, pictures, 16, 16);
        draw_message(machine, MESSAGE_Y, MESSAGE_PICK, BORDER_ALL, false);
        break;
    case ITEM_SEARCH_CHOOSE:
        draw_eeprom_picture(machine, static_cast<u16>(SPOT_ARROW + 16 * (frame_count(machine) & 1)),
                            static_cast<u8>(spot_x(var(machine, cursor)) + 4), 40, 8, 8);
        draw_message(machine, MESSAGE_Y, MESSAGE_PICK, BORDER_ALL, false);
        break;
    case ITEM_SEARCH_FOUND:
        draw_found(machine);
        break;
    case ITEM_SEARCH_MISSED:
        draw_message(machine, MESSAGE_Y, MESSAGE_MISSED, BORDER_ALL, true);
        if (var(machine, tries_left) == 0) draw_item_icon(machine, var(machine, hidden_spot), 22);
        break;
    case ITEM_SEARCH_HINT:
        draw_message(machine, MESSAGE_Y, hint_message(machine), BORDER_ALL, true);
        break;
    default:
        break;
    }
}
