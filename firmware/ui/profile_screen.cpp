#include "firmware/ui/profile_screen.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/journal/walk_data.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_pictures.h"
#include "firmware/ui/screen_sounds.h"
#include "firmware/ui/screen_state.h"

namespace {

constexpr u16 SCRATCH = ram::image_scratch;
constexpr u8 LAST_PAGE = 7;
constexpr u32 REWARD_STEPS = 9'999'998;  // the reward is offered above this: at the cap
// screen_step on this screen.
constexpr u8 REWARD_NONE = 0;
constexpr u8 REWARD_OFFERED = 1;
constexpr u8 REWARD_CLAIMED = 2;

void claim_reward(Machine& machine) {
    u8 flags = eeprom_read_byte(machine, walk_data::reward_flags);
    if (flags & 0x01) {
        go_home_with_sound(machine, sound::confirm);
        return;
    }
    eeprom_write_byte(machine, walk_data::reward_flags, flags | 0x01);
    device_write(machine, ram::screen_step, REWARD_CLAIMED);
    play_sound(machine, sound::reward);
}

void render_claimed(Machine& machine) {
    draw_eeprom_picture(machine, picture::gift_box, 32, 4, 32, 24);
    draw_message(machine, 32, 66, 13, false);
    draw_message(machine, 48, 15, 14, true);
}

void render_offered(Machine& machine) {
    for (u8 k = 0; k < 7; ++k) draw_digit(machine, static_cast<u8>(8 * k), 8, 9);
    draw_eeprom_picture(machine, picture::steps_label, 56, 8, 40, 16);
    draw_eeprom_picture(machine, picture::hours_label, 56, 40, 40, 16);
    draw_number(machine, 48, 40, read_be32(machine, ram::hour_count), false);
    draw_message(machine, 24, 67, 15, true);
}

// Owner card: names, route, and the clock as three BCD pairs.
void render_owner_card(Machine& machine) {
    draw_eeprom_picture(machine, picture::profile_title, 8, 0, 80, 16);
    draw_eeprom_picture(machine, picture::owner_icon, 0, 16, 16, 16);
    draw_eeprom_picture(machine, picture::owner_name, 16, 16, 80, 16);
    draw_eeprom_picture(machine, picture::route_icon, 0, 32, 16, 16);
    bool variant = ram_read(machine, ram::settings_byte) & 0x01;
    draw_eeprom_picture(machine, variant ? picture::route_name_variant : picture::route_name, 16, 32, 80, 16);
    load_picture(machine, picture::corner_arrows, 192);
    draw_image(machine, 0, 0, SCRATCH + 0x40, 8, 16);   // back arrow
    draw_image(machine, 88, 0, SCRATCH + 0x20, 8, 16);  // right arrow
    draw_eeprom_picture(machine, picture::time_label, 0, 48, 32, 16);
    for (u8 k = 0; k < 3; ++k) {
        u8 bcd = ram_read(machine, static_cast<u16>(ram::shown_hour - k));
        draw_digit(machine, static_cast<u8>(32 + 24 * k), 48, (bcd >> 4) & 7);
        draw_digit(machine, static_cast<u8>(40 + 24 * k), 48, bcd & 0x0F);
    }
    load_picture(machine, picture::clock_separator, 32);
    draw_image(machine, 48, 48, SCRATCH, 8, 16);
    draw_image(machine, 72, 48, SCRATCH, 8, 16);
}

// History page: the steps of day `page`, the day count and the lifetime steps.
void render_history(Machine& machine, u8 page) {
    load_picture(machine, picture::corner_arrows, 192);
    draw_image(machine, 0, 0, SCRATCH, 8, 16);
    if (page < LAST_PAGE) draw_image(machine, 88, 0, SCRATCH + 0x20, 8, 16);
    draw_eeprom_picture(machine, picture::day_label, 40, 0, 40, 16);
    draw_eeprom_picture(machine, picture::walk_days_label, 0, 32, 64, 16);
    load_picture(machine, picture::steps_label, 160);
    draw_image(machine, 56, 16, SCRATCH, 40, 16);
    draw_image(machine, 56, 48, SCRATCH, 40, 16);
    draw_eeprom_picture(machine, picture::day_minus, 24, 0, 8, 16);
    draw_digit(machine, 32, 0, page);
    load_picture(machine, static_cast<u16>(walk_data::daily_steps + 4 * page), 4);
    draw_number(machine, 48, 16, read_be32(machine, SCRATCH), false);
    draw_number(machine, 88, 32, read_be16(machine, ram::day_count), false);
    draw_number(machine, 48, 48, read_be32(machine, ram::lifetime_steps), false);
}

}  // namespace

void profile_input(Machine& machine) {
    u8 pressed = buttons_pressed(machine);
    if (ram_read(machine, ram::screen_step) == REWARD_NONE) {
        if (pressed & BUTTON_LEFT) {
            u8 page = ram_read(machine, ram::screen_sub);
            if (page == 0) {
                back_to_menu(machine, sound::back);
            } else {
                device_write(machine, ram::screen_sub, static_cast<u8>(page - 1));
                play_sound(machine, sound::cursor);
            }
        }
        if (!still_on_screen(machine, screen::profile)) return;
        if (pressed & BUTTON_RIGHT) {
            u8 page = ram_read(machine, ram::screen_sub);
            if (page < LAST_PAGE) {
                device_write(machine, ram::screen_sub, static_cast<u8>(page + 1));
                play_sound(machine, sound::cursor);
            }
        }
    }
    if (!(pressed & BUTTON_CENTRE)) return;
    switch (ram_read(machine, ram::screen_step)) {
    case REWARD_NONE:
        if (read_be32(machine, ram::lifetime_steps) > REWARD_STEPS) {
            device_write(machine, ram::screen_step, REWARD_OFFERED);
            play_sound(machine, sound::confirm);
        } else {
            go_home_with_sound(machine, sound::confirm);
        }
        break;
    case REWARD_OFFERED:
        claim_reward(machine);
        break;
    case REWARD_CLAIMED:
        go_home_with_sound(machine, sound::confirm);
        break;
    default:
        break;
    }
}

void profile_render(Machine& machine) {
    u8 step = ram_read(machine, ram::screen_step);
    if (step == REWARD_CLAIMED)
        render_claimed(machine);
    else if (step == REWARD_OFFERED)
        render_offered(machine);
    else if (step == REWARD_NONE) {
        u8 page = ram_read(machine, ram::screen_sub);
        if (page == 0)
            render_owner_card(machine);
        else
            render_history(machine, page);
    }
}
