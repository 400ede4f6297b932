#include "host/host_services.h"

#include <SDL_audio.h>

#include <cmath>
#include <cstring>


namespace {
Machine& machine_of(void* user) { return *static_cast<Machine*>(user); }
}  // namespace

void install_host_services(Machine& machine) {
    install_memory_services(machine);
    machine.services.set_tone = host_set_tone;
}

// The audio thread reads frequency and level together, so both change under the device lock.
void host_set_tone(void* user, u32 frequency, u8 level) {
    Machine& machine = machine_of(user);
    if (machine.audio_device != 0) SDL_LockAudioDevice(machine.audio_device);
    machine.tone_frequency = frequency;
    machine.tone_level = level;
    if (machine.audio_device != 0) SDL_UnlockAudioDevice(machine.audio_device);
}

// The phase is kept in whole 1/48000ths of a cycle (an integer frequency always leaves it on
// one), so long tones do not drift: 1000 Hz gives exact runs of 24 samples, 1024 Hz 23 and 24.
void square_wave_callback(void* user, u8* stream, int length) {
    Machine& machine = machine_of(user);
    int amplitude = machine.tone_level == 2 ? 6000 : machine.tone_level == 1 ? 2500 : 0;
    if (length < 2) return;
    int samples = length / 2;
    u64 position = static_cast<u64>(std::llround(machine.tone_phase * AUDIO_SAMPLE_RATE)) % AUDIO_SAMPLE_RATE;
    u64 step = machine.tone_frequency % AUDIO_SAMPLE_RATE;
    bool silent = machine.tone_frequency == 0 || amplitude == 0;
    for (int i = 0; i < samples; ++i) {
        i16 sample = silent ? 0 : static_cast<i16>(position < AUDIO_SAMPLE_RATE / 2 ? amplitude : -amplitude);
        std::memcpy(stream + 2 * i, &sample, 2);  // signed 16-bit, host (little-endian) order
        position = (position + step) % AUDIO_SAMPLE_RATE;
    }
    machine.tone_phase = static_cast<double>(position) / AUDIO_SAMPLE_RATE;
}
