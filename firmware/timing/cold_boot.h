// The device's own start from scratch, and the buzzer recompute after a restored save state.
#pragma once

#include "device/machine.h"

// A formatted walker's EEPROM starts with these bytes of the ROM asset window.
constexpr u16 ROM_SIGNATURE = 0xBF98;
constexpr u8 SIGNATURE_LENGTH = 8;

void cold_boot(Machine& machine);

// Recomputes the buzzer from the restored sound timer and tells the host (set_tone), even
// when silent. Used by the save-state load.
void restore_tone_from_sound_timer(Machine& machine);
