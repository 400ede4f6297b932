// Buttons as the screens see them: the host's bits of this tick become the firmware's
// (0x02 centre, 0x04 left, 0x08 right), with the presses of this pass and the centre hold
// that switches the display on.
#pragma once

#include "device/machine.h"

constexpr u8 CENTRE_HOLD_TO_WAKE = 8;  // passes, about half a second

// Called at the start of every pass of the walking and sound loops.
void sample_buttons(Machine& machine);
