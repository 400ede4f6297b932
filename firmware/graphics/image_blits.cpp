#include "firmware/graphics/image_blits.h"

#include <initializer_list>

#include "device/address_access.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"

namespace {

// Column address (high then low nibble) and the page of the drawing bank.
void select_column_and_page(Machine& machine, u8 x, u8 page) {
    u8 bank = ram_read(machine, ram::draw_bank);
    lcd_command(machine.lcd, static_cast<u8>(0x10 | ((x >> 4) & 7)));
    lcd_command(machine.lcd, static_cast<u8>(x & 0x0F));
    lcd_command(machine.lcd, static_cast<u8>(0xB0 + bank * 8 + page));
}

// One display byte of an image drawn `shift` rows below a page boundary: the last page takes
// the lower rows of the previous strip, the first page the upper rows of the current strip,
// middle pages both.
u8 shifted_byte(u8 current, u8 previous, u8 shift, bool first_page, bool last_page) {
    if (shift == 0) return current;
    if (last_page) return static_cast<u8>(previous >> (8 - shift));
    if (first_page) return static_cast<u8>(current << shift);
    return static_cast<u8>((((current << 8) | previous) << shift) >> 8);
}

void store_pair(Machine& machine, u8 (*read)(const Machine&, u16), u16 source, u16 stride, u8 shift, bool first_page,
                bool last_page) {
    for (int k = 0; k < 2; ++k) {
        u16 at = static_cast<u16>(source + k);
        u8 current = read(machine, at);
        u8 previous = read(machine, static_cast<u16>(at - stride));
        lcd_data(machine.lcd, shifted_byte(current, previous, shift, first_page, last_page));
    }
}

// Display memory holds 16 pages; a page past them has no page-address command (0xB0 + 16 is
// another command), so its bytes would land on whatever page was selected last.
bool page_in_display_memory(const Machine& machine, u8 page) {
    return ram_read(machine, ram::draw_bank) * 8 + page < 16;
}

}  // namespace

void draw_image(Machine& machine, u8 x, u8 y, u16 source, u8 width, u8 height) {
    u8 first = static_cast<u8>(y / 8);
    u8 end = static_cast<u8>((y + height + 7) / 8);
    u8 shift = y & 7;
    u16 stride = static_cast<u16>(2 * width);  // one strip earlier
    if (width == 0) return;
    for (u8 page = first; page < end && page_in_display_memory(machine, page); ++page) {
        select_column_and_page(machine, x, page);
        for (u8 column = 0; column < width; ++column) {
            store_pair(machine, device_read, source, stride, shift, page == first, page == end - 1);
            source = static_cast<u16>(source + 2);
        }
    }
}

void draw_sprite(Machine& machine, i8 x, u8 y, u16 source) {
    u8 first = static_cast<u8>(y >> 3);
    u8 end = static_cast<u8>((y + 31) >> 3);
    u8 shift = y & 7;
    for (u8 page = first; page < end; ++page) {
        select_column_and_page(machine, static_cast<u8>(x < 0 ? 0 : x), page);
        for (int i = 0; i < 32; ++i) {
            if (x + i >= 0) {
                store_pair(machine, ram_read, static_cast<u16>(source + 2 * i), 64, shift, page == first,
                           page == end - 1);
            }
        }
        source = static_cast<u16>(source + 64);
        if (page == 7) break;  // nothing goes below the screen
    }
}

void fill_page_band(Machine& machine, u8 page, u8 fill) {
    select_column_and_page(machine, 0, page);
    lcd_data(machine.lcd, 0xFF);
    lcd_data(machine.lcd, 0xFF);
    for (int i = 0; i < 94 * 2; ++i) lcd_data(machine.lcd, fill);
    lcd_data(machine.lcd, 0xFF);
    lcd_data(machine.lcd, 0xFF);
}

void clear_bank_page(Machine& machine, u8 page) {
    select_column_and_page(machine, 0, page);
    for (int i = 0; i < 192; ++i) lcd_data(machine.lcd, 0);
}

void flip_display_bank(Machine& machine) {
    u8 bank = ram_read(machine, ram::draw_bank);
    lcd_command(machine.lcd, 0x40);
    lcd_command(machine.lcd, static_cast<u8>(bank * 64));
    device_write(machine, ram::draw_bank, static_cast<u8>(bank ^ 1));
}

// ORs a RAM image into a canvas of 16 columns (32 bytes per strip).
void compose_image(Machine& machine, u8 width, u8 height, u16 source, u8 x, u8 y, u16 canvas) {
    u8 shift = y & 7;
    u16 destination = static_cast<u16>(canvas + (y / 8) * 32 + 2 * x);
    for (int strip = 0; strip < (height >> 3); ++strip) {
        for (int byte = 0; byte < 2 * width; ++byte) {
            u8 value = ram_read(machine, static_cast<u16>(source + byte));
            u16 upper = static_cast<u16>(destination + byte);
            u16 lower = static_cast<u16>(upper + 32);
            device_write(machine, upper, static_cast<u8>(ram_read(machine, upper) | static_cast<u8>(value << shift)));
            u8 spill = shift == 0 ? 0 : static_cast<u8>(value >> (8 - shift));
            device_write(machine, lower, static_cast<u8>(ram_read(machine, lower) | spill));
        }
        source = static_cast<u16>(source + 2 * width);
        destination = static_cast<u16>(destination + 32);
    }
}

// Border lines (level 3) on a 16-row RAM image of n columns: bit 0 top, 2 left, 3 right,
// 1 bottom, applied in that order.
void frame_buffer_border(Machine& machine, u8 columns, u16 buffer, u8 flags) {
    u16 lower_strip = static_cast<u16>(buffer + 2 * columns);
    auto or_both = [&](u16 pair, u8 bits) {
        for (u16 k = 0; k < 2; ++k) {
            u16 at = static_cast<u16>(pair + k);
            device_write(machine, at, static_cast<u8>(ram_read(machine, at) | bits));
        }
    };
    auto fill_column = [&](int column) {
        for (u16 strip : {buffer, lower_strip}) or_both(static_cast<u16>(strip + 2 * column), 0xFF);
    };
    if (columns == 0) return;
    if (flags & 0x01)
        for (int column = 0; column < columns; ++column) or_both(static_cast<u16>(buffer + 2 * column), 0x01);
    if (flags & 0x04) fill_column(0);
    if (flags & 0x08) fill_column(columns - 1);
    if (flags & 0x02)
        for (int column = 0; column < columns; ++column) or_both(static_cast<u16>(lower_strip + 2 * column), 0x80);
}

void mirror_sprite(Machine& machine, u16 sprite) {
    for (u16 strip = 0; strip < 3; ++strip) {
        for (u16 i = 0; i < 16; ++i) {
            for (u16 k = 0; k < 2; ++k) {
                u16 left = static_cast<u16>(sprite + 64 * strip + 2 * i + k);
                u16 right = static_cast<u16>(sprite + 64 * strip + 2 * (31 - i) + k);
                u8 kept = ram_read(machine, left);
                device_write(machine, left, ram_read(machine, right));
                device_write(machine, right, kept);
            }
        }
    }
}
