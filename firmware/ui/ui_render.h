// Draws the screen of the current state into the hidden display bank.
#pragma once

#include "device/machine.h"

void ui_render(Machine& machine);
