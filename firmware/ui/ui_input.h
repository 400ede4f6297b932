// Reacts to newly pressed buttons (buttons_pressed) for the current screen state.
#pragma once

#include "device/machine.h"

void ui_input(Machine& machine);
