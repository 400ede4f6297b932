// The walker's buttons under its screen, for the mouse (as the web page has them): Left,
// Centre and Right, held down while the mouse button is, and the Walk and Run toggles that
// the w and r keys work. Drawn with Dear ImGui into the window below the screen.
#pragma once

#include "device/machine.h"

struct WalkerButtonsView {
    i32 motion_mode = 0;
    bool enabled = true;  // off while the walker is being caught up
};

struct WalkerButtonsInput {
    u8 held = 0;  // HOST_BUTTON_* bits held with the mouse in this frame
    bool toggle_walking = false, toggle_running = false;
};

// The height of the row in window pixels.
float walker_buttons_height();

// Lays the row out, centred, at the cursor of the current ImGui window.
WalkerButtonsInput walker_buttons_row(const WalkerButtonsView& view);
