/*
 * Edits the sound level and contrast held in settings_byte and draws the three pages. screen_sub
 * is the page and screen_step the choice on the list; the choice stays set while a setting page is
 * open, so its marker can still be drawn there. Each change takes effect at once, but the status
 * block is saved only when CENTRE closes a setting page.
 */
#include "firmware/ui/settings_screen.h"

#include "device/address_access.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/journal/walk_data.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_pictures.h"
#include "firmware/ui/screen_sounds.h"
#include "firmware/ui/screen_state.h"

namespace {

constexpr u16 SCRATCH = ram::image_scratch;
constexpr u8 PAGE_CHOICES = 0;
constexpr u8 PAGE_SOUND = 1;
constexpr u8 PAGE_CONTRAST = 2;
constexpr u8 CONTRAST_STEPS = 10;
constexpr u8 SOUND_LEVELS = 3;

u8 settings(const Machine& machine) { return ram_read(machine, ram::settings_byte); }
// settings_byte keeps the contrast step in bits 3–6 and the sound level in bits 1–2: 0x2C is step
// 5, level 2.
u8 contrast_step(const Machine& machine) { return (settings(machine) >> 3) & 0x0F; }
u8 sound_setting(const Machine& machine) { return (settings(machine) >> 1) & 0x03; }

// The other bits are kept. The step is not masked here, so callers must hold it within four bits;
// 16 would spill into bit 7.
void set_contrast_step(Machine& machine, u8 step) {
    device_write(machine, ram::settings_byte, static_cast<u8>((settings(machine) & ~0x78) | (step << 3)));
}

// The contrast command pair, sent after every L or R on the contrast page.
void send_contrast(Machine& machine) {
    lcd_command(machine.lcd, 0x81);
    lcd_command(machine.lcd, static_cast<u8>(contrast_step(machine) + ram_read(machine, ram::contrast_base)));
}

// play_sound tests sound_level, so that is stored first: going from 0 to 1 is heard, going down to
// 0 is silent.
void set_sound_level(Machine& machine, u8 level) {
    level &= 0x03;
    device_write(machine, ram::settings_byte, static_cast<u8>((settings(machine) & ~0x06) | (level << 1)));
    device_write(machine, ram::sound_level, level);
    play_sound(machine, sound::cursor);
}

// The step stops at 0 and 9 instead of wrapping. At either end there is no sound, yet the command
// pair is still sent.
void contrast_buttons(Machine& machine, u8 pressed) {
    if (pressed & BUTTON_LEFT) {
        u8 step = contrast_step(machine);
        if (step > 0) {
            set_contrast_step(machine, static_cast<u8>(step - 1));
            play_sound(machine, sound::cursor);
        }
        send_contrast(machine);
    }
    if (pressed & BUTTON_RIGHT) {
        u8 step = contrast_step(machine);
        if (step < CONTRAST_STEPS - 1) {
            set_contrast_step(machine, static_cast<u8>(step + 1));
            play_sound(machine, sound::cursor);
        }
        send_contrast(machine);
    }
}

// The level wraps: LEFT from 0 gives 2 and RIGHT from 2 gives 0. A stored 3 also comes back into
// range, as RIGHT makes 4 and set_sound_level masks that to 0.
void sound_buttons(Machine& machine, u8 pressed) {
    if (pressed & BUTTON_LEFT) {
        u8 level = sound_setting(machine);
        set_sound_level(machine, level == 0 ? SOUND_LEVELS - 1 : static_cast<u8>(level - 1));
    }
    if (pressed & BUTTON_RIGHT) {
        u8 level = sound_setting(machine);
        set_sound_level(machine, level == SOUND_LEVELS - 1 ? 0 : static_cast<u8>(level + 1));
    }
}

// Returns false when the screen was left for the menu (no further button is handled).
bool choice_buttons(Machine& machine, u8 pressed) {
    if (pressed & BUTTON_LEFT) {
        if (ram_read(machine, ram::screen_step) != 0) {
            device_write(machine, ram::screen_step, 0);
            play_sound(machine, sound::cursor);
        } else {
            back_to_menu(machine, sound::back);
            return false;
        }
    }
    // screen_step is read again after LEFT, so both buttons together on the second choice move to
    // the first and back.
    if ((pressed & BUTTON_RIGHT) && ram_read(machine, ram::screen_step) != 1) {
        device_write(machine, ram::screen_step, 1);
        play_sound(machine, sound::cursor);
    }
    return true;
}

// Frame f of an 8×8 pair in RAM: the first while frame_count bit 0 is 0.
u16 pair_frame(const Machine& machine, u16 pair) {
    // An 8×8 picture takes 16 bytes, so the second frame starts 16 further on.
    return (ram_read(machine, ram::frame_count) & 1) ? static_cast<u16>(pair + 16) : pair;
}

}  // namespace

// When choice_buttons has gone back to the menu, input ends at once; CENTRE would otherwise
// overwrite the screen_sub 0 that the menu was given.
void settings_input(Machine& machine) {
    u8 pressed = buttons_pressed(machine);
    u8 page = ram_read(machine, ram::screen_sub);
    if (page == PAGE_CONTRAST)
        contrast_buttons(machine, pressed);
    else if (page == PAGE_SOUND)
        sound_buttons(machine, pressed);
    else if (page == PAGE_CHOICES && !choice_buttons(machine, pressed))
        return;
    // The page read at entry still decides what CENTRE does, but a move made above counts: RIGHT
    // with CENTRE on the first choice opens the contrast page.
    if (!(pressed & BUTTON_CENTRE)) return;
    play_sound(machine, sound::confirm);
    if (page == PAGE_CHOICES) {
        device_write(machine, ram::screen_sub, static_cast<u8>(ram_read(machine, ram::screen_step) + 1));
    } else if (page == PAGE_SOUND || page == PAGE_CONTRAST) {
        save_status_block(machine);
        go_home(machine);
    }
}

void settings_render(Machine& machine) {
    constexpr u16 bobbing_arrow = SCRATCH + 0x30;  // EEPROM 0x0528/0x0538
    constexpr u16 level_arrow = SCRATCH + 0x90;    // EEPROM 0x0588/0x0598
    constexpr u16 choice_marker = SCRATCH + 0xB0;  // EEPROM 0x05A8
    u8 page = ram_read(machine, ram::screen_sub);
    u8 choice_x = static_cast<u8>(48 * ram_read(machine, ram::screen_step));
    draw_eeprom_picture(machine, picture::settings_title, 8, 0, 80, 16);
    draw_eeprom_picture(machine, picture::sound_label, 8, 16, 40, 16);
    draw_eeprom_picture(machine, picture::contrast_label, 56, 16, 40, 16);
    // Comes after the titles and labels, because draw_eeprom_picture loads into the same scratch
    // area and would overwrite the marks.
    load_picture(machine, picture::settings_marks, 192);
    if (page == PAGE_CONTRAST) {
        // The masked step is already multiplied by 8 by its bit position: step 3 gives x = 24 + 8
        // = 32, above the fourth of the ten boxes.
        draw_image(machine, static_cast<u8>((settings(machine) & 0x78) + 8), 32, pair_frame(machine, bobbing_arrow), 8, 8);
        draw_image(machine, choice_x, 20, choice_marker, 8, 8);
        // This load overwrites the start of the marks, so the arrow and marker have to be drawn
        // before it.
        load_picture(machine, picture::contrast_box, 32);
        for (u8 x = 8; x <= 80; x = static_cast<u8>(x + 8)) draw_image(machine, x, 40, SCRATCH, 8, 16);
    } else if (page == PAGE_SOUND) {
        draw_image(machine, choice_x, 20, choice_marker, 8, 8);
        // The shift turns the level bits into 32 × level: level 2 gives x = 64, just left of the
        // third picture at 72.
        draw_image(machine, static_cast<u8>((settings(machine) << 4) & 0x60), 44, pair_frame(machine, level_arrow), 8, 8);
        load_picture(machine, picture::sound_levels, 288);
        for (u16 i = 0; i < 3; ++i) draw_image(machine, static_cast<u8>(8 + 32 * i), 40, static_cast<u16>(SCRATCH + 96 * i), 24, 16);
    } else if (page == PAGE_CHOICES) {
        draw_image(machine, choice_x, 20, pair_frame(machine, level_arrow), 8, 8);
    }
    draw_eeprom_picture(machine, picture::back_arrow, 0, 0, 8, 16);
}
