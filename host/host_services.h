// The host's side of HostServices: the in-memory EEPROM image, keyboard or script buttons,
// synthesised motion, the square-wave buzzer and the frame store. No window is needed.
#pragma once

#include "device/machine.h"
#include "frontend/memory_services.h"

// Fills slots 0–6 of machine.services (user = the machine); slots 7–9 are left as they are.
void install_host_services(Machine& machine);

void host_set_tone(void* user, u32 frequency, u8 level);

// The audio device's callback: 48000 Hz mono signed 16-bit square wave whose phase carries
// on across calls. `user` is the Machine; `length` is in bytes.
void square_wave_callback(void* user, u8* stream, int length);

constexpr int AUDIO_SAMPLE_RATE = 48000;
