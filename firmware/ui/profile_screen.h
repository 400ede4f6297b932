// profile (state 8): the owner card with the clock (page 0), seven days of step history
// (pages 1–7), and the reward offered once the lifetime step count reaches its cap.
#pragma once

#include "device/machine.h"

void profile_input(Machine& machine);
void profile_render(Machine& machine);
