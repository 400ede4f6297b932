/*
 * Maps SDL keys to held button bits and to motion toggles. Button keys follow down and up, while r
 * and w act on the press alone; apply_key_event tries the buttons first, and only its return value
 * asks the loop to end.
 */
#include "host/key_map.h"

#include "frontend/motion_mode.h"

namespace {

void set_button(Machine& machine, u8 bit, bool pressed) {
    if (pressed) machine.buttons |= bit;
    else machine.buttons &= static_cast<u8>(~bit);
}

// r and w switch their own mode on, or back to still when it is already on.
void toggle_motion(Machine& machine, i32 mode) {
    change_motion_mode(machine, machine.motion_mode == mode ? MOTION_STILL : mode);
}

}  // namespace

u8 button_for_key(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_SPACE:
    case SDLK_DOWN:
        return HOST_BUTTON_CENTRE;
    case SDLK_LEFT:
        return HOST_BUTTON_LEFT;
    case SDLK_RIGHT:
        return HOST_BUTTON_RIGHT;
    default:
        return 0;
    }
}

bool apply_key_event(Machine& machine, SDL_Keycode key, bool pressed, bool repeat) {
    if (u8 button = button_for_key(key)) {
        set_button(machine, button, pressed);
        return false;
    }
    switch (key) {
    case SDLK_ESCAPE:
        return true;
    case SDLK_r:
        // A held key sends repeated key-downs; without the repeat test the mode would flip back
        // and forth.
        if (pressed && !repeat) toggle_motion(machine, MOTION_RUNNING);
        return false;
    case SDLK_w:
        if (pressed && !repeat) toggle_motion(machine, MOTION_WALKING);
        return false;
    default:
        return false;
    }
}
