#include "host/key_map.h"

#include "host/motion_mode.h"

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

bool apply_key_event(Machine& machine, SDL_Keycode key, bool pressed, bool repeat) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_SPACE:
    case SDLK_DOWN:
        set_button(machine, HOST_BUTTON_CENTRE, pressed);
        return false;
    case SDLK_LEFT:
        set_button(machine, HOST_BUTTON_LEFT, pressed);
        return false;
    case SDLK_RIGHT:
        set_button(machine, HOST_BUTTON_RIGHT, pressed);
        return false;
    case SDLK_ESCAPE:
        return true;
    case SDLK_r:
        if (pressed && !repeat) toggle_motion(machine, MOTION_RUNNING);
        return false;
    case SDLK_w:
        if (pressed && !repeat) toggle_motion(machine, MOTION_WALKING);
        return false;
    default:
        return false;
    }
}
