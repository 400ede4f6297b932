#include "firmware/timing/cold_boot.h"

// Placeholder: the full cold boot arrives with the time base and firmware tick.
void cold_boot(Machine& machine) {
    clear_device_core(machine);
    machine.host = &machine.services;
}

void restore_tone_from_sound_timer(Machine&) {}
