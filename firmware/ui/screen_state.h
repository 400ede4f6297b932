// The screen states (RAM 0xF7B1) and the navigation shared by the screens: the return to
// the home screen, the inventory scan and the list cursors.
#pragma once

#include "device/machine.h"

namespace screen {

constexpr u8 home = 0;
constexpr u8 menu = 1;
constexpr u8 item_search = 2;
constexpr u8 encounter_search = 3;
constexpr u8 encounter = 4;
constexpr u8 encounter_missed = 6;
constexpr u8 slot_replace = 7;
constexpr u8 profile = 8;
constexpr u8 settings = 9;
constexpr u8 inventory = 10;
constexpr u8 received_items = 11;
constexpr u8 event_message = 12;
constexpr u8 peer_visit = 13;
constexpr u8 comm_error = 14;
constexpr u8 comm_arrival = 15;
constexpr u8 comm_departure = 16;
constexpr u8 comm_gift = 17;
constexpr u8 self_test = 22;
constexpr u8 motion_test = 23;
constexpr u8 motion_test_failed = 24;

}  // namespace screen

// buttons_pressed bits as the screens see them.
constexpr u8 BUTTON_CENTRE = 0x02;
constexpr u8 BUTTON_LEFT = 0x04;
constexpr u8 BUTTON_RIGHT = 0x08;
constexpr u8 BUTTON_ANY = BUTTON_CENTRE | BUTTON_LEFT | BUTTON_RIGHT;

// Sounds the screens request (numbers of the EEPROM sound table).
namespace sound {
constexpr u8 confirm = 0;
constexpr u8 back = 1;
constexpr u8 cursor = 2;
constexpr u8 refused = 4;
constexpr u8 reward = 7;
}  // namespace sound

u8 screen_state(const Machine& machine);
void set_screen_state(Machine& machine, u8 state);
u8 buttons_pressed(const Machine& machine);
// Whether `state` is still the screen on view. The screens handle several buttons pressed at
// once one after another; once a button's handler has left the screen, the buttons left over
// belong to no screen and are dropped, so a screen checks this between its buttons.
bool still_on_screen(const Machine& machine, u8 state);

// The common return to the home screen: companion back at x = 32, no sound by itself.
void go_home(Machine& machine);
// go_home followed by sound n.
void go_home_with_sound(Machine& machine, u8 sound);
// Back to the menu (screen_sub 0), which keeps its cursor.
void back_to_menu(Machine& machine, u8 sound);

// Builds inventory_masks (0xFF70 holdings, 0xFF72 received items) from the slots and flags.
void inventory_scan(Machine& machine);
u16 holdings_mask_of_scan(const Machine& machine);
u16 received_mask_of_scan(const Machine& machine);

// The cursor moving left: the highest set bit of mask below screen_sub becomes screen_sub.
// Returns false (screen_sub unchanged) when there is none.
bool previous_set_slot(Machine& machine, u16 mask);
