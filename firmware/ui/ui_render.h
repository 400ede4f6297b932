// Draws the screen of the current state into the hidden display bank (the firmware tick has
// cleared it and flips it afterwards), ending with the blinking low-level icon where the
// state shows it.
#pragma once

#include "device/machine.h"

void ui_render(Machine& machine);
