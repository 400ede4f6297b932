// inventory (state 10) and received_items (state 11): two grids over the masks that the
// inventory scan built (inventory_ram: the holdings and the received items); its cursor
// is screen_sub, and the grids lead into each other at their ends.
#pragma once

#include "device/machine.h"

void inventory_input(Machine& machine);
void inventory_render(Machine& machine);
void received_items_input(Machine& machine);
void received_items_render(Machine& machine);
