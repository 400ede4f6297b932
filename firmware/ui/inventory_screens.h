// inventory (state 10) and received_items (state 11): two grids over the masks that the
// inventory scan built, 0xF7D0–0xF7D1 the holdings and 0xF7D2–0xF7D3 the received items;
// screen_sub is the cursor, and the grids lead into each other at their ends.
#pragma once

#include "device/machine.h"

void inventory_input(Machine& machine);
void inventory_render(Machine& machine);
void received_items_input(Machine& machine);
void received_items_render(Machine& machine);
