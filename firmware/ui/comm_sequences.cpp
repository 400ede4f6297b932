// The timed sequences of a walk arriving, a walk leaving and a gift coming in. ui_render
// draws a phase and counts its redraws in screen_step; ui_input moves to the next phase
// once enough redraws have passed, with the phase's sound.
#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/journal/event_journal.h"
#include "firmware/journal/walk_data.h"
#include "firmware/timing/melody_player.h"
#include "firmware/ui/comm_screens.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_pictures.h"
#include "firmware/ui/screen_state.h"

namespace {

constexpr u16 SCRATCH = ram::image_scratch;
// ROM paths, one position per redraw.
constexpr u16 arrival_mark_y = 0xBD70;    // the mark falls in: arrival and gift, steps 0–5
constexpr u16 sparkle_path = 0xBD76;      // x, y around the gift, steps 0–2
constexpr u16 departure_mark_y = 0xBD7C;  // the mark rises out: departure, steps 0–4

constexpr u8 MARK_X = 44;
constexpr u8 CLOSING_STEP_LIMIT = 15;  // screen_step counts on while at most this
constexpr u8 CLOSING_MIN_REDRAWS = 8;

namespace arrival {
constexpr u8 MARK = 0, PUFF = 1, COMPANION = 2, NAME = 3;
constexpr u8 LINE_JOINED = 13;
}  // namespace arrival

namespace departure {
constexpr u8 MARK = 0, PUFF = 1, COMPANION = 2, NAME = 3, WALK_ENDED = 5, CLEARED = 6, CLEARED_SHOWN = 7;
constexpr u8 LAST_MARK_STEP = 4;
constexpr u8 LINE_HEADING_HOME = 14;
constexpr u8 LINE_ALL_SENT = 16;
}  // namespace departure

namespace gift {
constexpr u8 MARK = 0, PUFF = 1, SHOWN = 3, SPARKLE = 4;
using comm_gift_ram::received_kind;
constexpr u8 SPECIAL_CREATURE = 0, ROUTE_VARIANT = 1, SPECIAL_GIFT = 2, LETTER = 3, FIRST_STAMP = 4, LAST_STAMP = 7;
constexpr u8 LINE_YOURS_NOW = 15;
constexpr u8 LINE_LETTER = 17;
constexpr u8 LINE_STAMP = 18;
constexpr u8 LINE_ROUTE_VARIANT = 19;
constexpr u8 JOURNAL_SPECIAL_GIFT = 28;
constexpr u8 JOURNAL_SPECIAL_CREATURE = 29;
constexpr u8 SPECIAL_CREATURE_VARIANT = 4;  // the journal names the special creature
constexpr u16 special_creature_record = 0xBA44;  // EEPROM, 16 bytes: the creature received
constexpr u16 special_creature_record_length = 16;
constexpr u16 stored_gift_id = 6;  // offset of the special gift's id (big-endian)
}  // namespace gift

u8 phase(const Machine& machine) { return ram_read(machine, ram::screen_sub); }
u8 step(const Machine& machine) { return ram_read(machine, ram::screen_step); }
void set_step(Machine& machine, u8 value) { device_write(machine, ram::screen_step, value); }
void count_redraw(Machine& machine) { set_step(machine, static_cast<u8>(step(machine) + 1)); }
bool sound_playing(const Machine& machine) { return read_be16(machine, ram::sound_ptr) != 0; }
u8 frame_count(const Machine& machine) { return ram_read(machine, ram::frame_count); }

void enter_phase(Machine& machine, u8 next) {
    device_write(machine, ram::screen_sub, next);
    set_step(machine, 0);
}

void enter_phase_with_sound(Machine& machine, u8 next, u8 sound) {
    enter_phase(machine, next);
    play_sound(machine, sound);
}

// Dark bands across the top and the bottom page.
void draw_bars(Machine& machine) {
    fill_page_band(machine, 0, 0xFF);
    fill_page_band(machine, 7, 0xFF);
}

// An 8×8 mark in the middle column at the path's row for this redraw.
void draw_mark_on_path(Machine& machine, u16 mark, u16 path) {
    u8 y = device_read(machine, static_cast<u16>(path + step(machine)));
    draw_eeprom_picture(machine, mark, MARK_X, y, 8, 8);
}

void draw_closing_picture(Machine& machine) { draw_eeprom_picture(machine, picture::closing_picture, 32, 16, 32, 24); }

void draw_companion_walking(Machine& machine) {
    u16 frame = static_cast<u16>(picture::companion_walk + 192 * (frame_count(machine) & 1));
    draw_eeprom_picture(machine, frame, 32, 4, 32, 24);
}

// The last phase of a sequence: its message stays up for at least eight redraws and for as
// long as the phase's sound plays, then the walker goes home.
void draw_closing_message(Machine& machine, u8 line, u8 border_flags) {
    draw_message(machine, 48, line, border_flags, false);
    u8 shown = step(machine);
    if (shown <= CLOSING_STEP_LIMIT) set_step(machine, static_cast<u8>(shown + 1));
    if (shown >= CLOSING_MIN_REDRAWS && !sound_playing(machine)) go_home(machine);
}

// The mark falls from under the top bar, one row of the path per redraw.
void draw_falling_mark_phase(Machine& machine, u16 mark) {
    draw_mark_on_path(machine, mark, arrival_mark_y);
    draw_bars(machine);
    count_redraw(machine);
}

void draw_companion_phase(Machine& machine) {
    draw_companion_large(machine, 16, 8);
    draw_bars(machine);
    count_redraw(machine);
}

// The first redraw of the puff marks the phase as shown.
void draw_puff_phase(Machine& machine) {
    draw_closing_picture(machine);
    draw_bars(machine);
    if (step(machine) == 0) set_step(machine, 1);
}

void draw_gift(Machine& machine, u8 kind) {
    using namespace gift;
    if (kind == SPECIAL_CREATURE) {
        u16 frame = (frame_count(machine) & 1) ? picture::special_creature_walk_second : picture::special_creature_walk;
        load_picture(machine, frame, 384);
        draw_image(machine, 32, 8, SCRATCH, 32, 24);
        draw_boxed_name(machine, picture::special_creature_name);
    } else if (kind == ROUTE_VARIANT || kind == LETTER) {
        draw_eeprom_picture(machine, picture::letter, 32, 4, 32, 24);
        draw_message(machine, 32, kind == ROUTE_VARIANT ? LINE_ROUTE_VARIANT : LINE_LETTER, 13, false);
    } else if (kind == SPECIAL_GIFT) {
        draw_eeprom_picture(machine, picture::gift_box, 32, 4, 32, 24);
        load_picture(machine, picture::special_gift_name, 384);
        frame_buffer_border(machine, 96, SCRATCH, 13);
        draw_image(machine, 0, 32, SCRATCH, 96, 16);
    } else if (kind >= FIRST_STAMP && kind <= LAST_STAMP) {
        draw_eeprom_picture(machine, static_cast<u16>(picture::event_flag_icons + 16 * (kind - FIRST_STAMP)), 44, 16, 8, 8);
        draw_message(machine, 32, LINE_STAMP, 13, false);
    }
}

// The special gift and the special creature are recorded in the journal once they have been
// shown: the route block first, then the received record where the entry is built.
void journal_gift(Machine& machine, u8 kind) {
    using namespace gift;
    u16 route = SCRATCH;
    load_eeprom(machine, walk_data::route_block, route, walk_data::route_block_length);
    u16 entry = static_cast<u16>(route + walk_data::route_block_length);
    u8 flag = ram_read(machine, ram::settings_byte) & 0x01;
    if (kind == SPECIAL_GIFT) {
        load_eeprom(machine, walk_data::stored_gift, entry, walk_data::stored_gift_length);
        u16 id = read_be16(machine, static_cast<u16>(entry + stored_gift_id));
        journal_append(machine, route, entry, JOURNAL_SPECIAL_GIFT, flag, id, 0);
    } else {
        load_eeprom(machine, special_creature_record, entry, special_creature_record_length);
        u16 id = read_be16(machine, entry);
        journal_append(machine, route, entry, JOURNAL_SPECIAL_CREATURE, flag, id, SPECIAL_CREATURE_VARIANT);
    }
}

}  // namespace

void comm_arrival_input(Machine& machine) {
    using namespace arrival;
    u8 shown = step(machine);
    switch (phase(machine)) {
    case MARK:
        if (shown > 4) enter_phase(machine, PUFF);
        break;
    case PUFF:
        if (shown != 0) enter_phase_with_sound(machine, COMPANION, sound::confirm);
        break;
    case COMPANION:
        if (shown > 8) enter_phase_with_sound(machine, NAME, sound::chime);
        break;
    default: break;
    }
}

void comm_arrival_render(Machine& machine) {
    using namespace arrival;
    switch (phase(machine)) {
    case MARK: draw_falling_mark_phase(machine, picture::moving_mark); break;
    case PUFF: draw_puff_phase(machine); break;
    case COMPANION: draw_companion_phase(machine); break;
    case NAME:
        draw_companion_walking(machine);
        draw_boxed_name(machine, picture::companion_name);
        draw_closing_message(machine, LINE_JOINED, 14);
        break;
    default: break;
    }
}

void comm_departure_input(Machine& machine) {
    using namespace departure;
    u8 shown = step(machine);
    switch (phase(machine)) {
    case MARK:
        if (shown > 8) enter_phase_with_sound(machine, NAME, sound::chime);
        break;
    case COMPANION:
        if (shown > 8) enter_phase(machine, PUFF);
        break;
    case WALK_ENDED: enter_phase_with_sound(machine, COMPANION, sound::confirm); break;
    case CLEARED: enter_phase_with_sound(machine, CLEARED_SHOWN, sound::chime); break;
    default: break;
    }
}

void comm_departure_render(Machine& machine) {
    using namespace departure;
    switch (phase(machine)) {
    case MARK:
        if (step(machine) <= LAST_MARK_STEP) draw_mark_on_path(machine, picture::moving_mark, departure_mark_y);
        draw_bars(machine);
        count_redraw(machine);
        break;
    case PUFF:
        draw_closing_picture(machine);
        draw_bars(machine);
        enter_phase(machine, MARK);
        break;
    case COMPANION: draw_companion_phase(machine); break;
    case NAME:
        draw_boxed_name(machine, picture::companion_name);
        draw_closing_message(machine, LINE_HEADING_HOME, 14);
        break;
    case CLEARED:
    case CLEARED_SHOWN:
        draw_eeprom_picture(machine, picture::link_picture, 32, 16, 32, 32);
        draw_closing_message(machine, LINE_ALL_SENT, 15);
        break;
    default: break;
    }
}

void comm_gift_input(Machine& machine) {
    using namespace gift;
    u8 shown = step(machine);
    switch (phase(machine)) {
    case MARK:
        if (shown > 4) enter_phase_with_sound(machine, SPARKLE, sound::confirm);
        break;
    case PUFF:
        if (shown != 0) enter_phase_with_sound(machine, SHOWN, sound::chime);
        break;
    case SHOWN: {
        if (sound_playing(machine) || shown <= 8) break;
        u8 received = ram_read(machine, received_kind);
        if (received == SPECIAL_GIFT || received == SPECIAL_CREATURE) journal_gift(machine, received);
        go_home(machine);
        break;
    }
    default: break;
    }
}

void comm_gift_render(Machine& machine) {
    using namespace gift;
    switch (phase(machine)) {
    case MARK: draw_falling_mark_phase(machine, picture::creature_icon); break;
    case SPARKLE: {
        draw_eeprom_picture(machine, picture::creature_icon, MARK_X, 16, 8, 8);
        u16 at = static_cast<u16>(sparkle_path + 2 * step(machine));
        draw_eeprom_picture(machine, picture::sparkle, device_read(machine, at), device_read(machine, static_cast<u16>(at + 1)), 8, 8);
        draw_bars(machine);
        count_redraw(machine);
        if (step(machine) > 2) enter_phase(machine, PUFF);
        break;
    }
    case PUFF: draw_puff_phase(machine); break;
    case SHOWN:
        draw_gift(machine, ram_read(machine, received_kind));
        draw_message(machine, 48, LINE_YOURS_NOW, 14, false);
        if (step(machine) <= CLOSING_STEP_LIMIT) count_redraw(machine);
        break;
    default: break;
    }
}
