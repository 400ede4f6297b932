#include "host/host_services.h"

#include <SDL_audio.h>

#include <cmath>
#include <cstring>

namespace {
Machine& machine_of(void* user) { return *static_cast<Machine*>(user); }
}  // namespace

void install_host_services(Machine& machine) {
    HostServices& services = machine.services;
    services.user = &machine;
    services.frame_out = host_frame_out;
    services.read_buttons = host_read_buttons;
    services.eeprom_read = host_eeprom_read;
    services.eeprom_write = host_eeprom_write;
    services.read_motion = host_read_motion;
    services.set_tone = host_set_tone;
}

void host_frame_out(void* user, const u8* frame) { std::memcpy(machine_of(user).frame, frame, FRAME_SIZE); }

u8 host_read_buttons(void* user) { return machine_of(user).buttons; }

void host_eeprom_read(void* user, u16 address, u8* destination, u16 count) {
    const Machine& machine = machine_of(user);
    for (u16 i = 0; i < count; ++i) destination[i] = machine.eeprom[static_cast<u16>(address + i)];
}

void host_eeprom_write(void* user, u16 address, const u8* source, u16 count) {
    Machine& machine = machine_of(user);
    for (u16 i = 0; i < count; ++i) machine.eeprom[static_cast<u16>(address + i)] = source[i];
}

// A smooth periodic signal that depends only on device time and the motion mode:
// z swings at the step rate (2 Hz walking, 2.5 Hz running), x at half of it.
void host_read_motion(void* user, i8* x, i8* y, i8* z) {
    const Machine& machine = machine_of(user);
    double amplitude = 1.0;
    double rate = 4.0 * M_PI;  // rad/s
    if (machine.motion_mode == 0) amplitude = 0.0;
    if (machine.motion_mode == 2) {
        amplitude = 1.5;
        rate = 5.0 * M_PI;
    }
    double t = static_cast<double>(machine.now) * (1.0 / 32768.0);
    *x = static_cast<i8>(static_cast<u8>(std::lround(std::sin((0.5 * rate) * t) * (12.0 * amplitude))));
    *y = static_cast<i8>(static_cast<u8>(std::lround(std::sin(1.0 + rate * t) * (6.0 * amplitude))));
    *z = static_cast<i8>(static_cast<u8>(std::lround(std::sin(rate * t) * (40.0 * amplitude) + 64.0)));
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
