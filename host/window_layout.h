// Where the walker's screen goes in a window of any size: the largest whole-number scale that
// fits between the menu bar and the lines below, centred, so every LCD pixel is a square of
// the same size.
#pragma once

struct ScreenPlacement {
    int scale;  // at least 1, even when the window is smaller than the screen
    int x, y;   // top-left corner in window pixels
    int width, height;
};

// `top` and `bottom` are the heights taken by the menu bar and the lines below the screen.
ScreenPlacement place_screen(int window_width, int window_height, int top, int bottom);
