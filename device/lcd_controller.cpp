#include "device/lcd_controller.h"

u8 lcd_command_length(u8 first) {
    bool two_bytes = (first >= 0x40 && first <= 0x4F) || (first >= 0x60 && first <= 0x63) || first == 0x81 ||
                     (first >= 0x88 && first <= 0x8F) || first == 0xE8 || first == 0xE9;
    return two_bytes ? 2 : 1;
}

namespace {

void execute_command(LcdController& lcd, u8 c, u8 argument) {
    if (c <= 0x0F) {
        lcd.column = static_cast<u8>((lcd.column & 0xE0) | (c << 1));
    } else if (c <= 0x17) {
        lcd.column = static_cast<u8>(((c & 7) << 5) | (lcd.column & 0x1E));
    } else if (c >= 0x40 && c <= 0x43) {
        lcd.start_line = argument;
    } else if (c == 0x81) {
        lcd.contrast = argument & 0x3F;
    } else if (c == 0xA6 || c == 0xA7) {
        lcd.reverse = c & 1;
    } else if (c == 0xA9) {
        lcd.power_save = 1;
    } else if (c == 0xAE || c == 0xAF) {
        lcd.display_on = c & 1;
    } else if (c >= 0xB0 && c <= 0xBF) {
        lcd.page = c & 0x0F;
    } else if (c == 0xE1) {
        lcd.power_save = 0;
    } else if (c == 0xE2) {
        lcd.power_save = 0;
        lcd.page = 0;
        lcd.column = 0;
        lcd.start_line = 0;
        lcd.contrast = 0x20;
        lcd.reverse = 0;
    }
}

}  // namespace

void lcd_command(LcdController& lcd, u8 byte) {
    lcd.frame_delivered = 0;
    // A length left over from a damaged state is clamped, so the byte always lands in `command`.
    if (lcd.command_length > 1) lcd.command_length = 1;
    lcd.command[lcd.command_length++] = byte;
    if (lcd.command_length < lcd_command_length(lcd.command[0])) return;
    execute_command(lcd, lcd.command[0], lcd.command[1]);
    lcd.command_length = 0;
}

void lcd_data(LcdController& lcd, u8 byte) {
    lcd.frame_delivered = 0;
    // The page register holds 0–15; a damaged value still lands inside display memory.
    lcd.vram[(lcd.page & 0x0F) * 256 + lcd.column] = byte;
    lcd.column = static_cast<u8>(lcd.column + 1);
}

// A panel that is off shows level 0 everywhere; one that is on shows every level inverted
// (3 − level) while reverse is set, the rows below the end of display memory included.
void compose_frame(const LcdController& lcd, u8* frame) {
    bool show = lcd.display_on != 0 && lcd.power_save == 0;
    const u8 flip = show && lcd.reverse != 0 ? 3 : 0;
    for (int row = 0; row < FRAME_HEIGHT; ++row) {
        int line = lcd.start_line + row;
        u8* out = frame + row * FRAME_WIDTH;
        if (!show || line >= 128) {
            for (int x = 0; x < FRAME_WIDTH; ++x) out[x] = flip;
            continue;
        }
        const u8* page = lcd.vram + (line / 8) * 256;
        int bit = line % 8;
        for (int x = 0; x < FRAME_WIDTH; ++x) {
            int high = (page[2 * x] >> bit) & 1;
            int low = (page[2 * x + 1] >> bit) & 1;
            out[x] = static_cast<u8>((2 * high + low) ^ flip);
        }
    }
}
