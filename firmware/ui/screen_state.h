// The navigation shared by the screens: the screen states with the return home (from the
// floor below), the returns with a sound, the inventory scan and the list cursors.
#pragma once

#include "device/machine.h"
#include "firmware/state/screen_states.h"
#include "firmware/ui/screen_sounds.h"

// buttons_pressed bits as the screens see them.
constexpr u8 BUTTON_CENTRE = 0x02;
constexpr u8 BUTTON_LEFT = 0x04;
constexpr u8 BUTTON_RIGHT = 0x08;
constexpr u8 BUTTON_ANY = BUTTON_CENTRE | BUTTON_LEFT | BUTTON_RIGHT;

u8 buttons_pressed(const Machine& machine);
// Whether `state` is still the screen on view. The screens handle several buttons pressed at
// once one after another; once a button's handler has left the screen, the buttons left over
// belong to no screen and are dropped, so a screen checks this between its buttons.
bool still_on_screen(const Machine& machine, u8 state);

// go_home followed by sound n.
void go_home_with_sound(Machine& machine, u8 sound);
// Back to the menu (screen_sub 0), which keeps its cursor.
void back_to_menu(Machine& machine, u8 sound);

// Builds inventory_masks (holdings, then received items) from the slots and flags.
void inventory_scan(Machine& machine);
u16 holdings_mask_of_scan(const Machine& machine);
u16 received_mask_of_scan(const Machine& machine);

// The cursor moving left: the highest set bit of mask below screen_sub becomes screen_sub.
// Returns false (screen_sub unchanged) when there is none.
bool previous_set_slot(Machine& machine, u16 mask);
