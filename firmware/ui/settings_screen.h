// settings (state 9): a choice list (page 0), the sound level (page 1) and the contrast
// (page 2); leaving a setting page saves the status block with the new settings_byte.
#pragma once

#include "device/machine.h"

void settings_input(Machine& machine);
void settings_render(Machine& machine);
