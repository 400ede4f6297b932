/*
 * Plays a script of four-byte records, each holding a look byte, a sound number and two line
 * codes. Rendering draws the record that script_record points at and leaves the pointer alone; the
 * centre button moves it on by four or, on a last record, goes home. The pointer has to be set
 * before this screen is entered, as nothing here gives it a first value.
 */
#include "firmware/ui/event_message_screen.h"

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_pictures.h"
#include "firmware/ui/screen_sounds.h"
#include "firmware/ui/screen_state.h"

namespace {

using event_message_ram::script_record;
constexpr u8 LAST_RECORD = 0x01;
constexpr u8 SHOW_COMPANION = 0x02;
constexpr u8 SHOW_ITEM_ICON = 0x04;
constexpr u8 OFFSET_SECOND_LINE = 0x10;
constexpr u8 NO_SOUND = 16;
// First-line codes.
constexpr u8 LINE_COMPANION_NAME = 252;
constexpr u8 LINE_ITEM_NAME = 253;
constexpr u8 LINE_WATTS = 254;
constexpr u8 LINE_NONE = 255;

bool readable(u16 address) {
    return (address >= ROM_WINDOW_START && address <= 0xBFFF) || (address >= RAM_START && address <= 0xFF7F);
}

}  // namespace

void event_message_input(Machine& machine) {
    if (!(buttons_pressed(machine) & BUTTON_CENTRE)) return;
    u16 record = read_be16(machine, script_record);
    if (!readable(record) || (device_read(machine, record) & LAST_RECORD)) {
        go_home(machine);
        return;
    }
    // The pointer moves before the sound is read, so the sound played belongs to the record about
    // to be shown.
    record = static_cast<u16>(record + 4);
    write_be16(machine, script_record, record);
    u8 sound = device_read(machine, static_cast<u16>(record + 1));
    if (sound != NO_SOUND) play_sound(machine, sound);
}

void event_message_render(Machine& machine) {
    u16 record = read_be16(machine, script_record);
    u8 look = device_read(machine, record);
    u8 first_line = device_read(machine, static_cast<u16>(record + 2));
    u8 second_line = device_read(machine, static_cast<u16>(record + 3));
    u8 step = ram_read(machine, event_message_ram::shown_value);
    if (look & SHOW_COMPANION)
        draw_eeprom_picture(machine, static_cast<u16>(picture::companion_walk + 192 * (ram_read(machine, ram::frame_count) & 1)), 32, 4, 32, 24);
    // The top three bits pick the icon, and 7 (224 and up) means none. A look of 0x65 gives icon 3
    // at offset 288, plus the item icon and the last-record mark.
    if (look < 224) draw_eeprom_picture(machine, static_cast<u16>(picture::event_icons + 96 * (look >> 5)), 4, 4, 24, 16);
    if (look & SHOW_ITEM_ICON) draw_eeprom_picture(machine, picture::item_icon, 20, 20, 8, 8);

    if (first_line == LINE_COMPANION_NAME) {
        draw_boxed_name(machine, picture::companion_name);
    } else if (first_line == LINE_ITEM_NAME) {
        load_picture(machine, static_cast<u16>(picture::item_names + 384 * step), 384);
        frame_buffer_border(machine, 96, ram::image_scratch, 13);
        draw_image(machine, 0, 32, ram::image_scratch, 96, 16);
    } else if (first_line == LINE_WATTS) {
        draw_watts_line(machine, step);
    } else if (first_line != LINE_NONE) {
        draw_message(machine, 32, first_line, 13, false);
    }

    bool offset = look & OFFSET_SECOND_LINE;
    u8 n = static_cast<u8>(second_line + (offset ? ram_read(machine, event_message_ram::line_offset) : 0));
    // 15 is for a second line standing alone; 14 pairs with the 13 of a first line.
    draw_message(machine, 48, n, (offset || first_line != LINE_NONE) ? 14 : 15, true);
}
