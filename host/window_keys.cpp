/*
 * Maps one key event to a window action and keeps no state, so the caller tracks what is toggled
 * or held. Tab is decided first, whatever the modifiers; then key-ups and repeats are dropped, and
 * Ctrl combinations are settled apart from the plain keys. The table of key texts isn't read by
 * the mapping, so a changed key has to be changed in both.
 */
#include "host/window_keys.h"

namespace {

// KMOD_CTRL, like KMOD_ALT below, covers the left and the right key.
bool control_held(Uint16 modifiers) { return (modifiers & KMOD_CTRL) != 0; }
bool alt_held(Uint16 modifiers) { return (modifiers & KMOD_ALT) != 0; }

}  // namespace

WindowAction window_action_for(SDL_Keycode key, Uint16 modifiers, bool pressed, bool repeat) {
    if (key == SDLK_TAB) {
        if (!pressed) return WindowAction::fast_forward_off;
        return repeat ? WindowAction::none : WindowAction::fast_forward_on;
    }
    if (!pressed || repeat) return WindowAction::none;
    if (control_held(modifiers)) {
        switch (key) {
        case SDLK_o: return WindowAction::open_walker;
        case SDLK_s: return WindowAction::save_now;
        case SDLK_q: return WindowAction::quit;
        // Ctrl with another key stops here, so Ctrl+P doesn't pause.
        default: return WindowAction::none;
        }
    }
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return alt_held(modifiers) ? WindowAction::toggle_fullscreen : WindowAction::none;
    case SDLK_p: return WindowAction::toggle_pause;
    case SDLK_m: return WindowAction::toggle_mute;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return WindowAction::volume_down;
    // The equals key counts as plus, so no Shift is needed where the two share a key.
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return WindowAction::volume_up;
    case SDLK_F12: return WindowAction::screenshot;
    case SDLK_F11: return WindowAction::toggle_fullscreen;
    case SDLK_F2: return WindowAction::toggle_status_line;
    case SDLK_F1: return WindowAction::toggle_help;
    default: return WindowAction::none;
    }
}

const KeyHelp KEY_HELP[] = {
    {"Return, Space, Down", "centre button (a press also wakes the display)"},
    {"Left, Right", "side buttons"},
    {"w", "walk / stand still"},
    {"r", "run / stand still"},
    {"P", "pause / resume"},
    {"Tab (held)", "fast-forward, 8x"},
    {"M", "mute / sound on"},
    {"- and +", "volume down / up"},
    {"F12", "screenshot (PNG in the pictures folder)"},
    {"F11, Alt+Enter", "fullscreen / window"},
    {"F2", "status line on / off"},
    {"F1", "this list of keys"},
    {"Ctrl+O", "open another walker (saves this one first)"},
    {"Ctrl+S", "save now"},
    {"Escape, Ctrl+Q", "save and quit"},
};
const int KEY_HELP_COUNT = sizeof KEY_HELP / sizeof KEY_HELP[0];
