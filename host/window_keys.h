// The window's own keys (pause, fast-forward, sound, screenshot, view, files), beside the
// walker's buttons and motion keys of key_map.h, and the one list of every key that --help,
// the Help view and the README show.
#pragma once

#include <SDL_keyboard.h>

enum class WindowAction {
    none,
    toggle_pause,         // P
    fast_forward_on,      // Tab down
    fast_forward_off,     // Tab up
    toggle_fast_forward,  // the Emulation menu
    toggle_mute,          // M
    volume_down,          // -
    volume_up,            // + or =
    screenshot,           // F12
    toggle_fullscreen,    // F11 or Alt+Enter
    toggle_status_line,   // F2
    toggle_help,          // F1
    open_walker,          // Ctrl+O
    save_now,             // Ctrl+S
    quit,                 // Ctrl+Q
};

// The window action of one key event, or none. Key repeats and key-ups do nothing, except
// that Tab's key-up ends fast-forward. Alt+Enter is the window's, not the centre button's.
WindowAction window_action_for(SDL_Keycode key, Uint16 modifiers, bool pressed, bool repeat);

struct KeyHelp {
    const char* keys;
    const char* action;
};

// Every key of the window, the walker's first.
extern const KeyHelp KEY_HELP[];
extern const int KEY_HELP_COUNT;
