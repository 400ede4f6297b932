// The games' entry points, called by the screen dispatch (ui_input / ui_render) and the menu.
// item_search (state 2), encounter_search (3), encounter (4), encounter_missed (6).
#pragma once

#include "device/machine.h"

void item_search_input(Machine& machine);
void item_search_render(Machine& machine);
void encounter_search_input(Machine& machine);
void encounter_search_render(Machine& machine);
void encounter_input(Machine& machine);
void encounter_render(Machine& machine);
void encounter_missed_input(Machine& machine);
void encounter_missed_render(Machine& machine);
