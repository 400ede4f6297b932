/*
 * Takes the smaller of the width and height ratios, rounded down, so that both sides fit, and
 * centres the result.
 */
#include "host/window_layout.h"

#include <algorithm>

#include "device/machine.h"

ScreenPlacement place_screen(int window_width, int window_height, int top, int bottom) {
    const int free_height = window_height - top - bottom;
    const int scale = std::max(1, std::min(window_width / FRAME_WIDTH, free_height / FRAME_HEIGHT));
    ScreenPlacement placement;
    placement.scale = scale;
    placement.width = FRAME_WIDTH * scale;
    placement.height = FRAME_HEIGHT * scale;
    // Negative when the window is narrower than the screen at scale 1: the overhang is then split
    // between both sides.
    placement.x = (window_width - placement.width) / 2;
    placement.y = top + (free_height - placement.height) / 2;
    return placement;
}
