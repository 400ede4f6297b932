// slot_replace (state 7): all three slots of a kind are in use; choose which one the new
// find replaces, or leave without storing it.
#pragma once

#include "device/machine.h"

void slot_replace_input(Machine& machine);
void slot_replace_render(Machine& machine);
