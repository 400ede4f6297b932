// F12: the walker's screen as the window shows it — in the display palette's colours, each
// LCD pixel a square of the window's scale — saved as a PNG in the pictures folder.
#pragma once

#include <ctime>
#include <string>

#include "device/machine.h"

// "stepwalker-2026-12-16-120102.png" for the local time `when`.
std::string screenshot_file_name(std::time_t when);

// Writes the frame as an RGB PNG, `scale` (1–16) pixels per LCD pixel, each level in its
// palette colour (ARGB). False when the file can't be written.
bool write_palette_png(const std::string& path, const u8* frame, int scale, const u32* palette);

// Saves the screenshot in the pictures folder under a new name; returns its path, or "" when
// it couldn't be written.
std::string save_window_screenshot(const u8* frame, int scale, const u32* palette);
