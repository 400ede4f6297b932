#include "firmware/graphics/display_startup.h"

#include <initializer_list>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"

namespace {

constexpr u16 DEFAULT_SCRIPT = 0xBEB8;  // in the ROM asset window: contrast base, then commands
constexpr u8 SCRIPT_SKIP = 0xFD;        // drops itself and the byte after it
constexpr u8 SCRIPT_END = 0xFE;
constexpr u16 STORED_SCRIPT_LENGTH = 64;
constexpr u16 ROM_WINDOW_LAST = 0xBFFF;

// A script that never reaches its end byte stops at the last byte of its source: the stored
// record in RAM, or the ROM asset window. Nothing beyond it is ever fed to the controller.
u16 last_script_byte(u16 source) {
    return source == ram::image_scratch ? static_cast<u16>(ram::image_scratch + STORED_SCRIPT_LENGTH - 1)
                                        : ROM_WINDOW_LAST;
}

void play_script(Machine& machine, u16 position) {
    const u32 last = last_script_byte(position);
    while (u32{position} + 1 <= last) {
        u8 byte = device_read(machine, static_cast<u16>(position + 1));
        if (byte == SCRIPT_END) return;
        if (byte == SCRIPT_SKIP) {
            if (u32{position} + 3 > last) return;
            position = static_cast<u16>(position + 3);
            lcd_command(machine.lcd, device_read(machine, position));  // passed on unexamined
        } else {
            position = static_cast<u16>(position + 1);
            lcd_command(machine.lcd, byte);
        }
    }
}

}  // namespace

void init_display(Machine& machine) {
    write_be16(machine, ram::transfer_end, ram::image_scratch + DISPLAY_SCRIPT_RECORD.length);
    read_redundant_record(machine, DISPLAY_SCRIPT_RECORD, ram::image_scratch);
    lcd_command(machine.lcd, 0xE1);  // leave power save

    u8 stored_base = ram_read(machine, ram::image_scratch);
    u16 source = (stored_base == 0x00 || stored_base == 0xFF) ? DEFAULT_SCRIPT : ram::image_scratch;
    device_write(machine, ram::contrast_base, device_read(machine, source));
    play_script(machine, source);

    lcd_command(machine.lcd, 0xA6);
    u8 adjustment = (ram_read(machine, ram::settings_byte) >> 3) & 0x0F;
    lcd_command(machine.lcd, 0x81);
    lcd_command(machine.lcd, static_cast<u8>(adjustment + ram_read(machine, ram::contrast_base)));

    for (u8 bank : {1, 0}) {
        device_write(machine, ram::draw_bank, bank);
        for (u8 page = 0; page < 8; ++page) clear_bank_page(machine, page);
    }
    lcd_command(machine.lcd, 0xAF);
}
