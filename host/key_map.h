// The keyboard: Return, Space or Down hold the centre button, Left and Right the side buttons,
// r and w toggle running and walking, Escape ends the loop.
#pragma once

#include <SDL_keycode.h>

#include "device/machine.h"

// The HOST_BUTTON_* bit a key holds down, or 0 for a key that isn't one of the buttons.
u8 button_for_key(SDL_Keycode key);

// Applies one key-down (pressed) or key-up event. Returns true when the key ends the loop
// (Escape, down or up). A repeated key-down of r or w does nothing.
bool apply_key_event(Machine& machine, SDL_Keycode key, bool pressed, bool repeat);
