/*
 * Draws the home screen and turns its buttons into a menu, a connection or the start of a waiting
 * event. For a registered walker the companion is drawn and then moved in the same redraw, so its
 * walk is paced by redraws and its position and flags persist in RAM between them. Pictures pass
 * through one scratch buffer, where each load replaces the last, so the order of loading and
 * drawing matters throughout.
 */
#include "firmware/ui/home_screen.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/journal/walk_records.h"
#include "firmware/journal/walk_data.h"
#include "firmware/ui/connect_screen.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_pictures.h"
#include "firmware/ui/screen_sounds.h"
#include "firmware/ui/screen_state.h"

namespace {

constexpr u16 SCRATCH = ram::image_scratch;
using home_ram::companion_walk;
using home_ram::companion_x;
// Walk flags of the companion on the home screen.
constexpr u8 WALK_STARTED = 0x01;
constexpr u8 WALK_SMALL_SPRITE = 0x02;
// For the small sprite this is the walking direction. For the large picture, set means sliding out
// to the right and clear means sliding in or resting at x = 32.
constexpr u8 WALK_RIGHT = 0x04;

constexpr u16 event_icon_of_kind = 0xBEAF;  // ROM: event icon number by event kind
constexpr u16 unregistered_overlay = 0xBC74;  // ROM: 16×8 overlay of the start picture
constexpr u16 unregistered_blink = 0xBCD4;    // ROM: the element that blinks below it

bool registered(const Machine& machine) { return ram_bit(machine, ram::activity_flags, ACTIVITY_REGISTERED); }
u8 frame_count(const Machine& machine) { return ram_read(machine, ram::frame_count); }

void open_menu(Machine& machine, u8 cursor) {
    device_write(machine, ram::menu_cursor, cursor);
    play_sound(machine, sound::confirm);
    device_write(machine, ram::screen_sub, 0);
    set_screen_state(machine, screen::menu);
}

void draw_small_companion(Machine& machine, u8 x, u8 flags) {
    u16 frame = (frame_count(machine) & 1) ? picture::companion_walk + 192 : picture::companion_walk;
    if (flags & WALK_RIGHT) {
        // The facing bit has to be saved before the frame is loaded, since both use the start of
        // the scratch buffer. When walking right, a picture that does not already face right is
        // mirrored.
        load_picture(machine, walk_data::companion_record, 16);
        bool faces_right = ram_read(machine, SCRATCH + 14) & 0x01;
        load_picture(machine, frame, 192);
        if (!faces_right) mirror_sprite(machine, SCRATCH);
    } else {
        load_picture(machine, frame, 192);
    }
    draw_image(machine, x, 24, SCRATCH, 32, 24);
}

// The small sprite walks between x = 32 and 64, a step every fourth redraw; when the walker
// stops it leaves, and the large picture slides back in from the right.
void move_small_companion(Machine& machine, u8 x, u8 flags) {
    if ((frame_count(machine) & 3) != 0) return;
    if (flags & WALK_RIGHT) {
        // From x = 60 the step reaches 64 and turns the sprite round; on the way back, 36 becomes
        // 32 and turns it again.
        x = static_cast<u8>(x + 4);
        if (x > 63) {
            x = 64;
            flags ^= WALK_RIGHT;
        }
    } else {
        x = static_cast<u8>(x - 4);
        if (x < 33) {
            x = 32;
            flags ^= WALK_RIGHT;
        }
    }
    // Overrides the step just worked out. At x = 104 the large picture starts beyond the 96-pixel
    // screen and, moving 4 per redraw, takes 18 redraws to reach 32.
    if (!ram_bit(machine, ram::system_flags, SYSTEM_WINDOW_HAD_STEPS)) {
        x = 104;
        flags &= static_cast<u8>(~(WALK_SMALL_SPRITE | WALK_RIGHT));
    }
    device_write(machine, companion_x, x);
    device_write(machine, companion_walk, flags);
}

// The large picture slides right by 4 each redraw while walking, then becomes the small sprite.
void move_large_companion(Machine& machine, u8 x, u8 flags) {
    bool became_small = false;
    if (flags & WALK_RIGHT) {
        x = static_cast<u8>(x + 4);
        // Sliding from 32 to 96 takes 16 redraws and carries on even if the steps stop meanwhile.
        // x is kept at 96 with the right flag cleared, so the small sprite comes in from the right
        // edge walking left.
        if (x >= 96) {
            flags = static_cast<u8>((flags & ~WALK_RIGHT) | WALK_SMALL_SPRITE);
            became_small = true;
        }
    } else {
        x = static_cast<u8>(x - 4);
        if (x < 33) x = 32;
    }
    if (!became_small && ram_bit(machine, ram::system_flags, SYSTEM_WINDOW_HAD_STEPS) && x <= 32)
        flags |= WALK_STARTED | WALK_RIGHT;
    device_write(machine, companion_x, x);
    device_write(machine, companion_walk, flags);
}

// Drawing uses the position read before the move, so a new position shows on the next redraw.
void draw_companion(Machine& machine) {
    u8 x = ram_read(machine, companion_x);
    u8 flags = ram_read(machine, companion_walk);
    if (flags & WALK_SMALL_SPRITE) {
        draw_small_companion(machine, x, flags);
        move_small_companion(machine, x, flags);
    } else {
        draw_companion_large(machine, x, 0);
        move_large_companion(machine, x, flags);
    }
}

void draw_row_icon(Machine& machine, u16 icon, u8 x, u8 y, bool top_line) {
    load_picture(machine, icon, 16);
    if (top_line) set_top_line(machine, SCRATCH, 8);
    draw_image(machine, x, y, SCRATCH, 8, 8);
}

// Icons of the slots in use, 8 pixels apart from x on row 56.
void draw_slot_icons(Machine& machine, u16 icon, u16 slots, u16 slot_length, u8 x) {
    load_picture(machine, icon, 16);
    // The slots go in behind the 16-byte icon, so the icon loaded first stays intact and can be
    // drawn up to three times.
    load_picture(machine, slots, static_cast<u16>(3 * slot_length), SCRATCH + 16);
    for (u16 k = 0; k < 3; ++k)
        if (slot_in_use(machine, static_cast<u16>(SCRATCH + 16 + slot_length * k)))
            draw_image(machine, static_cast<u8>(x + 8 * k), 56, SCRATCH, 8, 8);
}

void draw_holdings_row(Machine& machine) {
    u8 flags = eeprom_read_byte(machine, walk_data::event_flags);
    if (flags & 0x20) draw_row_icon(machine, picture::special_creature_icon, 0, 48, true);
    if (flags & 0x40) {
        // The slot is tested before the icon is drawn, because draw_row_icon loads over the
        // record. The event flag alone is not enough to show the icon.
        load_picture(machine, walk_data::stored_gift, 8);
        if (slot_in_use(machine, SCRATCH + 6)) draw_row_icon(machine, picture::special_gift_icon, 8, 48, true);
    }
    load_picture(machine, picture::event_flag_icons, 64);
    // These icons are drawn over the line at row 48, so its pixels are added to the top row of all
    // four; without this the line would have gaps. Flag bit 2 draws the icon at SCRATCH + 32 at x
    // = 32.
    for (u16 i = 0; i < 64; ++i) set_ram_bits(machine, static_cast<u16>(SCRATCH + i), 0x01);
    for (u16 k = 0; k < 4; ++k)
        if (flags & (1u << k)) draw_image(machine, static_cast<u8>(16 + 8 * k), 48, static_cast<u16>(SCRATCH + 16 * k), 8, 8);
    draw_slot_icons(machine, picture::creature_icon, walk_data::caught_slots, walk_data::caught_slot_length, 0);
    draw_slot_icons(machine, picture::item_icon, walk_data::found_slots, walk_data::item_slot_length, 24);
    if (flags & 0x10) draw_row_icon(machine, picture::letter_icon, 48, 56, false);
    draw_number(machine, 88, 48, read_be32(machine, ram::today_steps), true);
}

void render_registered(Machine& machine) {
    if (ram_read(machine, home_ram::event_calls_left) != 0) {
        u8 icon = device_read(machine, static_cast<u16>(event_icon_of_kind + ram_read(machine, home_ram::event_kind)));
        draw_eeprom_picture(machine, static_cast<u16>(picture::event_icons + 96 * icon), 4, 4, 24, 16);
    }
    bool variant = ram_read(machine, ram::settings_byte) & 0x01;
    draw_eeprom_picture(machine, variant ? picture::route_picture_variant : picture::route_picture, 0, 24, 32, 24);
    if (ram_bit(machine, ram::activity_flags, ACTIVITY_COMPANION_WALKS)) draw_companion(machine);
    // Page 6 begins at row 6 × 8 = 48, and 192 bytes are 96 columns in two planes. This has to
    // come before the holdings row, or it would wipe the icons and steps on that page.
    select_bank_position(machine, 0, 6);
    for (int i = 0; i < 192; ++i) lcd_data(machine.lcd, 0x01);  // the line at row 48
    draw_holdings_row(machine);
}

// The start picture of a walker that no peer has registered; an element blinks across its
// lower edge every four redraws.
void render_unregistered(Machine& machine) {
    compose_base_picture(machine, unregistered_overlay);
    if (frame_count(machine) & 0x04) {
        // A 32-pixel strip takes 64 bytes, so this is byte 3 × 64 + 24 = 216. The element
        // straddles two strips: its upper four rows, shifted down by 4, land on screen rows 44 to
        // 47, and its lower four, shifted up, on rows 48 to 51.
        constexpr u16 blink_row = SCRATCH + 3 * 64 + 2 * 12;  // bottom strip of the picture, from column 12
        for (u16 k = 0; k < 16; ++k) {
            u8 byte = device_read(machine, static_cast<u16>(unregistered_blink + k));
            set_ram_bits(machine, static_cast<u16>(blink_row + k), static_cast<u8>(byte << 4));
        }
        // The picture must reach the screen before the loop below reuses the start of the buffer
        // for the element's lower half. Column 12 of the picture is x = 44, which lines the two
        // halves up.
        draw_image(machine, 32, 16, SCRATCH, 32, 32);
        for (u16 k = 0; k < 16; ++k)
            device_write(machine, static_cast<u16>(SCRATCH + k), device_read(machine, static_cast<u16>(unregistered_blink + k)) >> 4);
        draw_image(machine, 44, 48, SCRATCH, 8, 8);
    } else {
        draw_image(machine, 32, 16, SCRATCH, 32, 32);
    }
}

}  // namespace

void home_input(Machine& machine) {
    u8 pressed = buttons_pressed(machine);
    if (!registered(machine)) {
        // A walker no peer has registered can only connect; system_flags bit 5 asks for it too.
        if ((pressed & BUTTON_CENTRE) || ram_bit(machine, ram::system_flags, SYSTEM_CONNECT_REQUESTED)) start_connect(machine);
        return;
    }
    // While an event waits, any button starts it instead of opening the menu. Unanswered, it loses
    // one count per input call and lapses at 0.
    u8 event_calls = ram_read(machine, home_ram::event_calls_left);
    if (event_calls != 0) {
        if (pressed & BUTTON_ANY) {
            device_write(machine, home_ram::event_calls_left, 0);
            home_event_start(machine, ram_read(machine, home_ram::event_kind));
            return;
        }
        device_write(machine, home_ram::event_calls_left, static_cast<u8>(event_calls - 1));
    }
    if (pressed & BUTTON_CENTRE)
        open_menu(machine, 2);
    else if (pressed & BUTTON_LEFT)
        open_menu(machine, 5);
    else if (pressed & BUTTON_RIGHT)
        open_menu(machine, 0);
}

void home_render(Machine& machine) {
    if (registered(machine))
        render_registered(machine);
    else
        render_unregistered(machine);
}
