// The window: SDL video and audio, the walker's screen at a whole-number scale in a resizable
// window with a menu bar, the walker's buttons and a status line, the keyboard and mouse,
// time away, minute saves, the infrared flush, and the final saves. The loop sleeps until an
// event or the walker's next change is due.
#pragma once

#include <string>

#include "device/machine.h"
#include "host/boot_device.h"

// The display palette: ARGB per pixel level, from the lightest green-grey to the darkest.
constexpr u32 DISPLAY_PALETTE[4] = {0xFFB8C8A8, 0xFF889878, 0xFF586850, 0xFF283020};
// Around the screen: the walker's case, darker than the LCD and unlike any of its four levels.
constexpr u32 DISPLAY_SURROUND = 0xFF3A4434;

// Opens the window and audio, boots the device (a reset when asked: --reset), runs the time
// the walker spent closed, and runs until Escape or a quit request. Returns the exit status:
// 0 after a normal end, 1 when there is no display or SDL can't be set up.
int run_interactive(Machine& machine, int scale, const std::string& eeprom_path,
                    BootChoice boot_choice = BootChoice::restore_state);
