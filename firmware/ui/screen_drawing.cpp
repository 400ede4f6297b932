#include "firmware/ui/screen_drawing.h"

#include "device/address_access.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/ui/screen_pictures.h"
#include "firmware/journal/walk_data.h"

namespace {

constexpr u16 SCRATCH = ram::image_scratch;
using namespace picture;
constexpr u16 hex_font = 0xBCF4;      // ROM: 3 bytes per character
constexpr u16 base_picture = 0xBB74;  // ROM: 32×32

u8 frame_count(const Machine& machine) { return ram_read(machine, ram::frame_count); }

void store_pair(Machine& machine, u8 high, u8 low) {
    lcd_data(machine.lcd, high);
    lcd_data(machine.lcd, low);
}

// The darkest columns at the screen's left and right edges on a page.
void set_edge_columns(Machine& machine, u8 page) {
    select_bank_position(machine, 0, page);
    store_pair(machine, 0xFF, 0xFF);
    select_bank_position(machine, 95, page);
    store_pair(machine, 0xFF, 0xFF);
}

}  // namespace

void load_picture(Machine& machine, u16 eeprom, u16 count, u16 destination) {
    load_eeprom(machine, eeprom, destination, count);
}

void draw_eeprom_picture(Machine& machine, u16 eeprom, u8 x, u8 y, u8 width, u8 height) {
    load_picture(machine, eeprom, static_cast<u16>(width * height / 4));
    draw_image(machine, x, y, SCRATCH, width, height);
}

void set_top_line(Machine& machine, u16 ram, u8 columns) {
    for (u16 i = 0; i < 2u * columns; ++i) set_ram_bits(machine, static_cast<u16>(ram + i), 0x01);
}

void select_bank_position(Machine& machine, u8 x, u8 page) {
    lcd_command(machine.lcd, static_cast<u8>(0x10 | ((x >> 4) & 7)));
    lcd_command(machine.lcd, static_cast<u8>(x & 0x0F));
    lcd_command(machine.lcd, static_cast<u8>(0xB0 + ram_read(machine, ram::draw_bank) * 8 + page));
}

void draw_number(Machine& machine, u8 x, u8 y, u32 value, bool line) {
    load_picture(machine, digits, 320);
    if (line)
        for (u16 d = 0; d < 10; ++d) set_top_line(machine, static_cast<u16>(SCRATCH + 32 * d), 8);
    for (;;) {
        draw_image(machine, x, y, static_cast<u16>(SCRATCH + 32 * (value % 10)), 8, 16);
        if (value <= 9) return;
        x = static_cast<u8>(x - 8);
        value /= 10;
    }
}

void draw_digit(Machine& machine, u8 x, u8 y, u8 digit) {
    load_picture(machine, digits, 320);
    draw_image(machine, x, y, static_cast<u16>(SCRATCH + 32 * digit), 8, 16);
}

void draw_message(Machine& machine, u8 y, u8 n, u8 border_flags, bool arrow) {
    load_picture(machine, static_cast<u16>(message_lines + 384 * n), 384);
    frame_buffer_border(machine, 96, SCRATCH, border_flags);
    if (arrow && (frame_count(machine) & 0x02)) {
        // The arrow and its mask just after the 96×16 line; the arrow covers its last 8 columns.
        constexpr u16 arrow_ram = SCRATCH + 384, mask_ram = arrow_ram + 16, last_columns = SCRATCH + 192 + 2 * 88;
        load_picture(machine, more_arrow, 24, arrow_ram);
        for (u16 k = 0; k < 8; ++k) {
            u8 mask = ram_read(machine, static_cast<u16>(mask_ram + k));
            for (u16 b = 0; b < 2; ++b) {
                u16 at = static_cast<u16>(last_columns + 2 * k + b);
                device_write(machine, at, ram_read(machine, at) & mask);
            }
        }
        for (u16 i = 0; i < 16; ++i)
            set_ram_bits(machine, static_cast<u16>(last_columns + i), ram_read(machine, static_cast<u16>(arrow_ram + i)));
    }
    draw_image(machine, 0, y, SCRATCH, 96, 16);
}

void draw_hex_char(Machine& machine, u8 ch) {
    if (ch == ' ') {
        for (int i = 0; i < 8; ++i) lcd_data(machine.lcd, 0);
        return;
    }
    u8 index = static_cast<u8>(ch <= '9' ? ch - 48 : ch - 55);
    for (u16 i = 0; i < 3; ++i) {
        u8 column = device_read(machine, static_cast<u16>(hex_font + 3 * index + i));
        store_pair(machine, column, column);
    }
    store_pair(machine, 0, 0);
}

void draw_name_box(Machine& machine) {
    fill_page_band(machine, 4, 0x01);
    set_edge_columns(machine, 5);
}

void draw_watts_line(Machine& machine, u16 value) {
    draw_name_box(machine);
    select_bank_position(machine, 1, 5);
    for (int i = 0; i < 2 * 94; ++i) lcd_data(machine.lcd, 0);
    draw_number(machine, 10, 32, value, true);
    load_picture(machine, watt_symbol, 64);
    set_top_line(machine, SCRATCH, 16);
    draw_image(machine, 18, 32, SCRATCH, 16, 16);
}

void draw_boxed_name(Machine& machine, u16 source) {
    draw_name_box(machine);
    load_picture(machine, source, 320);
    set_top_line(machine, SCRATCH, 80);
    for (u16 strip = 0; strip < 2; ++strip) {
        device_write(machine, static_cast<u16>(SCRATCH + 160 * strip), 0xFF);
        device_write(machine, static_cast<u16>(SCRATCH + 160 * strip + 1), 0xFF);
    }
    draw_image(machine, 0, 32, SCRATCH, 80, 16);
}

void draw_item_name(Machine& machine, u16 item_id) {
    u16 ids = read_be16(machine, ram::transfer_end);
    load_eeprom(machine, walk_data::route_item_ids, ids, 20);
    for (u16 k = 0; k < 10; ++k) {
        if (read_be16(machine, static_cast<u16>(ids + 2 * k)) != item_id) continue;
        load_picture(machine, static_cast<u16>(item_names + 0x180 * k), 384);
        frame_buffer_border(machine, 96, SCRATCH, 15);
        draw_image(machine, 0, 48, SCRATCH, 96, 16);
        return;
    }
}

void draw_companion_large(Machine& machine, u8 x, u8 y) {
    load_picture(machine, walk_data::companion_record, 16);
    u16 frame = companion_large;
    if (ram_read(machine, ram::screen_step) == 0) frame = static_cast<u16>(frame + 0x300 * ((frame_count(machine) >> 1) & 1));
    load_picture(machine, frame, 768);
    draw_image(machine, x, y, SCRATCH, 64, 48);
}

void draw_drop_icon(Machine& machine, u8 x, i8 shift) {
    load_picture(machine, drop_icon, 16);
    for (u16 i = 0; i < 16; ++i) {
        u16 at = static_cast<u16>(SCRATCH + i);
        u8 byte = ram_read(machine, at);
        if (shift > 7)
            byte = 0;
        else if (shift > 0)
            byte = static_cast<u8>(byte >> shift);
        device_write(machine, at, byte);
    }
    draw_image(machine, x, 0, SCRATCH, 8, 8);
}

void draw_base_picture(Machine& machine, u16 overlay) {
    compose_base_picture(machine, overlay);
    draw_image(machine, 32, 16, SCRATCH, 32, 32);
}

void compose_base_picture(Machine& machine, u16 overlay) {
    for (u16 i = 0; i < 256; ++i)
        device_write(machine, static_cast<u16>(SCRATCH + i), device_read(machine, static_cast<u16>(base_picture + i)));
    // The 16×8 overlay three rows into strip 1 of the 32×32 picture, from column 8.
    constexpr u16 overlay_top = SCRATCH + 64 + 2 * 8, overlay_bottom = overlay_top + 64;
    for (u16 k = 0; k < 32; ++k) {
        u8 byte = device_read(machine, static_cast<u16>(overlay + k));
        set_ram_bits(machine, static_cast<u16>(overlay_top + k), static_cast<u8>(byte << 3));
        set_ram_bits(machine, static_cast<u16>(overlay_bottom + k), static_cast<u8>(byte >> 5));
    }
}

void draw_low_level_icon(Machine& machine, u8 x) {
    if (!ram_bit(machine, ram::system_flags, SYSTEM_LOW_LEVEL) || (frame_count(machine) & 0x04)) return;
    draw_eeprom_picture(machine, low_level_icon, x, 0, 8, 8);
}

int route_creature_of_slot(Machine& machine, u16 slot) {
    constexpr u16 route_records = SCRATCH, slot_record = route_records + 48;
    load_picture(machine, walk_data::route_creatures, 48, route_records);
    load_picture(machine, slot, 16, slot_record);
    u16 id = read_be16(machine, slot_record);
    for (int k = 0; k < 3; ++k)
        if (read_be16(machine, static_cast<u16>(route_records + 16 * k)) == id) return k;
    return -1;
}

void draw_lower_box_name(Machine& machine, u16 source) {
    fill_page_band(machine, 6, 0x01);
    fill_page_band(machine, 7, 0x80);
    load_picture(machine, source, 320);
    frame_buffer_border(machine, 80, SCRATCH, 7);
    draw_image(machine, 0, 48, SCRATCH, 80, 16);
}

void draw_creature_sprite(Machine& machine, int k, u8 x, u8 y) {
    u16 frame = static_cast<u16>(creature_walk + 384 * k + 192 * (frame_count(machine) & 1));
    draw_eeprom_picture(machine, frame, x, y, 32, 24);
}
