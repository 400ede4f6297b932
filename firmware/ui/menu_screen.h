// The menu (state 1): six items with their costs and the watt balance, the refusals, and
// the way into the games and the information screens.
#pragma once

#include "device/machine.h"

void menu_input(Machine& machine);
void menu_render(Machine& machine);
