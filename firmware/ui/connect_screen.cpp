/*
 * Draws the connecting picture twice, first without and then with the signal mark, flipping the
 * display bank after each drawing so that both banks are filled before the infrared connection
 * starts.
 */
#include "firmware/ui/connect_screen.h"

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/infrared/connection_loop.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_pictures.h"

namespace {

constexpr u16 unregistered_overlay = 0xBC94;  // ROM: 16×8 overlay of the connecting picture
constexpr u16 unregistered_signal = 0xBCE4;   // ROM: 8×8 signal mark
constexpr u8 CONNECTING_MESSAGE = 0;

void draw_connecting_frame(Machine& machine, bool registered, bool with_signal) {
    // The bank still holds an earlier picture, and the pictures drawn below do not cover the whole
    // screen.
    for (u8 page = 0; page < 8; ++page) clear_bank_page(machine, page);
    if (with_signal) {
        if (registered)
            draw_eeprom_picture(machine, picture::signal_mark, 44, 0, 8, 16);
        else
            draw_image(machine, 44, 0, unregistered_signal, 8, 8);
    }
    if (registered) {
        draw_eeprom_picture(machine, picture::link_picture, 32, 16, 32, 32);
        draw_message(machine, 48, CONNECTING_MESSAGE, 15, false);
        draw_low_level_icon(machine, 0);
    } else {
        draw_base_picture(machine, unregistered_overlay);
    }
    flip_display_bank(machine);
}

}  // namespace

void start_connect(Machine& machine) {
    if (read_be16(machine, ram::main_mode) != MODE_WALKING) return;
    // Read once, so that both banks show the same variant.
    bool registered = ram_bit(machine, ram::activity_flags, ACTIVITY_REGISTERED);
    draw_connecting_frame(machine, registered, false);
    draw_connecting_frame(machine, registered, true);
    // Comes last because the connection alternates the two banks, which must both be drawn by
    // then.
    ir_connection_start(machine);
}
