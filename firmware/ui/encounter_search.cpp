/*
 * Runs the search and draws it, with the two halves meeting only through the variables in
 * encounter_search_ram. The input side handles buttons, counts the delays down and moves from
 * search to hit, then either back to search for the next stage or on to closing in. The render
 * side picks its picture mainly from hit_countdown and also counts the closing-in redraws in
 * time_left, which the input side waits on. Both must therefore keep being called for the
 * encounter to start.
 */
#include "firmware/ui/encounter_search.h"

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/timing/random_finds.h"
#include "firmware/ui/encounter.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_sounds.h"
#include "firmware/ui/screen_state.h"

namespace {

using namespace encounter_search_ram;

// ROM asset tables, indexed by stage or patch.
constexpr u16 ROM_STAGE_TIME = 0xBF1A;
// Three bytes lie between this table and the shake table at 0xBF21, room for stages 0 to 2, the
// ones another stage can follow. The time table has room for four stages.
constexpr u16 ROM_STAGE_DELAY_RANGE = 0xBF1E;
constexpr u16 ROM_PATCH_X = 0xBF25;

constexpr u8 HIT_SHOWN_CALLS = 16;
// Redraws 1 to 5 run with n = 0 to 4, and n = 4 already covers all eight pages.
constexpr u8 CLOSING_IN_FRAMES = 5;

u8 var(const Machine& machine, u16 address) { return ram_read(machine, address); }
void set(Machine& machine, u16 address, u8 value) { device_write(machine, address, value); }

void search_lost(Machine& machine) {
    play_sound(machine, 14);
    set_screen_state(machine, screen::encounter_missed);
}

void search_input(Machine& machine, u8 buttons) {
    // The mask wraps the cursor within the four patches: 0 - 1 gives 3, and 3 + 1 gives 0. Moves
    // come before the centre check, so pressing a direction and centre together picks the patch
    // just reached.
    if (buttons & BUTTON_LEFT) {
        set(machine, cursor, static_cast<u8>((var(machine, cursor) - 1) & 3));
        play_sound(machine, 2);
    }
    if (buttons & BUTTON_RIGHT) {
        set(machine, cursor, static_cast<u8>((var(machine, cursor) + 1) & 3));
        play_sound(machine, 2);
    }
    // A pick counts even while the shake is still delayed, because time_left is loaded when the
    // stage starts.
    if ((buttons & BUTTON_CENTRE) && var(machine, time_left) != 0) {
        if (var(machine, cursor) == var(machine, shaking_patch)) {
            play_sound(machine, 3);
            set(machine, phase, ENCOUNTER_SEARCH_HIT);
            set(machine, hit_countdown, HIT_SHOWN_CALLS);
        } else if (var(machine, stage) == 0) {
            play_sound(machine, 4);  // a wrong pick in the first stage only costs time
        } else {
            search_lost(machine);
        }
        return;
    }
    // The stage's time runs only once the shake is showing.
    if (var(machine, shake_delay) != 0) {
        set(machine, shake_delay, static_cast<u8>(var(machine, shake_delay) - 1));
        return;
    }
    u8 time = var(machine, time_left);
    if (time != 0) {
        set(machine, time_left, --time);
        if (time == 0) search_lost(machine);
        return;
    }
    search_lost(machine);
}

// Leaves hit_countdown alone: hit_input has just brought it to 0, which is what returns the
// renderer to the search picture.
void start_next_stage(Machine& machine) {
    u8 old_stage = var(machine, stage);
    u8 range = device_read(machine, static_cast<u16>(ROM_STAGE_DELAY_RANGE + old_stage));
    u32 x = random_next(machine);
    u8 delay = 16;
    // A range of 0 keeps the delay at 16 and avoids dividing by zero. With range 10 and random
    // bits giving 37, the delay is 16 + 7 = 23. Ranges up to 240 fit the byte.
    if (range != 0) delay = static_cast<u8>(16 + ((x >> 2) & 0xFF) % range);
    u8 new_stage = static_cast<u8>(old_stage + 1);
    set(machine, phase, ENCOUNTER_SEARCH_SEARCH);
    set(machine, shake_delay, delay);
    set(machine, stage, new_stage);
    set(machine, time_left, device_read(machine, static_cast<u16>(ROM_STAGE_TIME + new_stage)));
    set(machine, shaking_patch, static_cast<u8>((random_next(machine) >> 5) & 3));
}

void hit_input(Machine& machine) {
    u8 countdown = static_cast<u8>(var(machine, hit_countdown) - 1);
    set(machine, hit_countdown, countdown);
    if (countdown != 0) return;
    // With three stages, a hit in stage 0 or 1 leads to another stage and a hit in stage 2 closes
    // in.
    if (var(machine, stage) < static_cast<u8>(var(machine, stages) - 1)) {
        start_next_stage(machine);
        return;
    }
    set(machine, phase, ENCOUNTER_SEARCH_CLOSING_IN);
    set(machine, time_left, 0);
    set(machine, hit_countdown, 1);
}

}  // namespace

void encounter_search_input(Machine& machine) {
    // While sound_ptr is set the whole step is skipped, so the shake delay, the stage's time and
    // the hit countdown all stand still.
    if (read_be16(machine, ram::sound_ptr) != 0) return;
    u8 buttons = ram_read(machine, ram::buttons_pressed);
    switch (var(machine, phase)) {
    case ENCOUNTER_SEARCH_SEARCH:
        search_input(machine, buttons);
        break;
    case ENCOUNTER_SEARCH_HIT:
        hit_input(machine);
        break;
    case ENCOUNTER_SEARCH_CLOSING_IN:
        // The screen advances the closing animation; the encounter starts once it is done.
        if (var(machine, time_left) >= CLOSING_IN_FRAMES) begin_encounter(machine);
        break;
    case ENCOUNTER_SEARCH_RESULT:
        if (buttons & BUTTON_ANY) go_home_with_sound(machine, 0);
        break;
    default:
        break;
    }
}

void encounter_missed_input(Machine& machine) {
    if ((ram_read(machine, ram::buttons_pressed) & BUTTON_ANY) == 0) return;
    set(machine, ram::screen_vars, 0);
    go_home_with_sound(machine, 4);
}

// ---- The screens ----

namespace {

constexpr u16 PATCH_ARROW = 0x0588;     // 8×8, two frames
constexpr u16 GRASS = 0x1CB0;           // 32×24
constexpr u16 SHAKE_PICTURES = 0x1D70;  // four 16×16 pictures, 64 bytes each
constexpr u16 ROM_SHAKE_PICTURE = 0xBF21;  // by stage: which shake picture shows
constexpr u8 HIT_PICTURE = 3;

constexpr u8 MESSAGE_Y = 48;
constexpr u8 MESSAGE_WATTS = 15;
constexpr u8 MESSAGE_SEARCHING = 28;
constexpr u8 MESSAGE_HIT = 29;
constexpr u8 MESSAGE_MISSED = 30;
constexpr u8 BORDER_ALL = 15;
constexpr u8 BORDER_OPEN_TOP = 14;

u8 patch_x(const Machine& machine, u8 patch) {
    return device_read(machine, static_cast<u16>(ROM_PATCH_X + patch));
}
// Odd patches stand in the lower row.
u8 patch_row_y(u8 patch, u8 lower, u8 upper) { return (patch & 1) ? lower : upper; }

// Leaves the grass in image_scratch, which draw_shake then overwrites, so the grass has to be
// finished first.
void draw_grass(Machine& machine) {
    load_picture(machine, GRASS, 192);
    for (u8 patch = 0; patch < 4; ++patch) {
        draw_image(machine, patch_x(machine, patch), patch_row_y(patch, 24, 0), ram::image_scratch, 32, 24);
    }
}

// Loads all four pictures and selects by offset, so picture must be 0 to 3; picture 3 starts at
// byte 192.
void draw_shake(Machine& machine, u8 picture) {
    load_picture(machine, SHAKE_PICTURES, 256);
    u8 patch = var(machine, shaking_patch);
    draw_image(machine, static_cast<u8>(patch_x(machine, patch) + 16), patch_row_y(patch, 24, 0),
               static_cast<u16>(ram::image_scratch + 64 * picture), 16, 16);
}

// The screen closes in from the top and the bottom, one page a redraw.
void draw_closing_in(Machine& machine) {
    u8 n = var(machine, time_left) & 0x1F;
    for (u8 page = 0; page < 8; ++page) {
        // With n = 1 pages 0 and 7 are filled; with n = 3, pages 0 to 2 and 5 to 7.
        if (page < n || page + n >= 8) fill_page_band(machine, page, 0xFF);
    }
    set(machine, time_left, static_cast<u8>(var(machine, time_left) + 1));
}

}  // namespace

void encounter_search_render(Machine& machine) {
    u8 cursor_patch = var(machine, cursor);
    draw_eeprom_picture(machine, static_cast<u16>(PATCH_ARROW + 16 * (ram_read(machine, ram::frame_count) & 1)),
                        static_cast<u8>(patch_x(machine, cursor_patch) - 8), patch_row_y(cursor_patch, 32, 8), 8, 8);
    draw_grass(machine);
    // Tested instead of the phase: hit_input sets it to 1 on closing in so that the hit picture
    // stays up behind the bands.
    if (var(machine, hit_countdown) != 0) {
        draw_shake(machine, HIT_PICTURE);
        switch (var(machine, phase)) {
        case ENCOUNTER_SEARCH_CLOSING_IN:
            draw_closing_in(machine);
            break;
        case ENCOUNTER_SEARCH_RESULT:
            // In this phase the variable creature supplies the number for the watts line.
            draw_watts_line(machine, var(machine, creature));
            draw_message(machine, MESSAGE_Y, MESSAGE_WATTS, BORDER_OPEN_TOP, true);
            break;
        case ENCOUNTER_SEARCH_HIT:
            draw_message(machine, MESSAGE_Y, MESSAGE_HIT, BORDER_ALL, false);
            break;
        default:
            break;
        }
    } else {
        draw_message(machine, MESSAGE_Y, MESSAGE_SEARCHING, BORDER_ALL, false);
        if (var(machine, shake_delay) == 0) {
            u8 stage_shake = device_read(machine, static_cast<u16>(ROM_SHAKE_PICTURE + var(machine, stage)));
            draw_shake(machine, stage_shake);
        }
    }
}

void encounter_missed_render(Machine& machine) {
    draw_grass(machine);
    draw_message(machine, MESSAGE_Y, MESSAGE_MISSED, BORDER_ALL, true);
}
