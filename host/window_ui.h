// The widgets around the walker's screen, drawn with Dear ImGui on the window's renderer:
// the menu bar (File, Emulation, Infrared, View, Help), the walker's buttons and the lines
// below the screen, the Keys and About views and the dialogs. Nothing here touches the walker;
// choices come back as requests.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/infrared_menu.h"
#include "host/walker_buttons.h"
#include "host/window_keys.h"

struct WindowUiView {
    std::string status_first, status_second;  // shown when status_visible
    std::string notice;                       // always shown, may be empty
    bool status_visible = true;
    bool paused = false, fast_forward = false, muted = false, fullscreen = false;
    int volume_percent = 100;
    int scale = 1;
    std::vector<std::string> recent_files;
    InfraredView infrared;
    WalkerButtonsView buttons;
};

struct WindowUiRequest {
    WindowAction action = WindowAction::none;
    std::string open_path;  // a recent walker to open
    int scale = 0;          // a window scale chosen in View, 0 for none
    int volume_percent = -1;
    InfraredRequest infrared;  // from the Infrared menu and its dialogs
    WalkerButtonsInput buttons;  // the walker's buttons and toggles under the screen
    bool reset_walker = false;   // confirmed in the Reset walker dialog
};

bool open_window_ui(SDL_Window* window, SDL_Renderer* renderer);
void close_window_ui();

// The renderer the widgets draw with, for the dialogs' pictures.
SDL_Renderer* window_ui_renderer();

// Hands an event to the widgets; true when they take the keyboard (a menu is being typed in).
bool window_ui_event(const SDL_Event& event);

// Heights in window pixels of the menu bar and of what is below the screen (the walker's
// buttons, then the lines of text).
int menu_bar_height();
int bottom_lines_height(bool status_visible);

// Lays out one frame of the widgets; draw them with render_window_ui after the screen.
WindowUiRequest build_window_ui(const WindowUiView& view);
void render_window_ui();

// F1: shows or hides the Keys view.
void toggle_keys_view();

// True while a menu is open; Escape then closes the menus instead of ending the program.
bool window_ui_menu_open();
// True when `key` was pressed since the last frame (for the dialogs' Return and Escape).
bool window_ui_key_pressed(SDL_Keycode key);
// True while a dialog waits for an answer: the walker's keys wait too.
bool window_ui_dialog_open();
void close_window_ui_menus();

// True while the widgets still need frames after the last event (a menu opening or closing).
bool window_ui_animating();
