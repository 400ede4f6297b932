// The device's own start from scratch, and the buzzer recompute after a restored save state.
#pragma once

#include "device/machine.h"

void cold_boot(Machine& machine);

// Recomputes the buzzer from the restored sound timer and tells the host (set_tone), even
// when silent. Used by the save-state load.
void restore_tone_from_sound_timer(Machine& machine);
