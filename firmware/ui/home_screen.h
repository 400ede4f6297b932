// The home screen (state 0): companion, route picture, holdings row and today's steps for a
// registered walker; the blinking start picture for an unregistered one.
#pragma once

#include "device/machine.h"

void home_input(Machine& machine);
void home_render(Machine& machine);
