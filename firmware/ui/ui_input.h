// Reacts to newly pressed buttons (buttons_pressed) for the current screen state. Every call
// first advances the random generator and ends by counting itself in ui_call_count.
#pragma once

#include "device/machine.h"

void ui_input(Machine& machine);
