// The window: SDL video and audio, the 96×64 screen scaled into a fixed-size window, the
// keyboard, minute saves, the infrared flush, and the final saves.
#pragma once

#include <string>

#include "device/machine.h"

// The display palette: ARGB per pixel level, from the lightest green-grey to the darkest.
constexpr u32 DISPLAY_PALETTE[4] = {0xFFB8C8A8, 0xFF889878, 0xFF586850, 0xFF283020};

// "Stepwalker", "Stepwalker (walking)" or "Stepwalker (running)".
const char* window_title_for(i32 motion_mode);

// Opens the window and audio, boots the device and runs until Escape or a quit request.
// Returns the exit status: 0 after a normal end, 1 when SDL can't be set up.
int run_interactive(Machine& machine, int scale, const std::string& eeprom_path);
