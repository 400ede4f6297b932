#include "host/audio_output.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "host/host_services.h"

namespace {

std::atomic<int> output_volume{100};
std::atomic<bool> output_muted{false};
// A paused device still wakes its thread for every buffer (it plays silence), so a silent
// buzzer closes the device after a while and the next tone opens it again.
constexpr u32 SILENCE_BEFORE_CLOSING_MS = 3000;
bool sound_available = false;  // a device could be opened at the start
u32 silent_since_ms = 0;

// The audio thread: the walker's square wave, then the window's volume.
void output_callback(void* user, u8* stream, int length) {
    square_wave_callback(user, stream, length);
    scale_samples(stream, length, output_muted ? 0 : output_volume.load());
}

// Sound libraries print their own complaints (several lines on a machine without a sound
// card); while the device is being found, standard error goes nowhere.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int nowhere = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0) close(nowhere);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

u32 open_device(Machine& machine) {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec wanted;
    std::memset(&wanted, 0, sizeof wanted);
    wanted.freq = AUDIO_SAMPLE_RATE;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = output_callback;
    wanted.userdata = &machine;
    u32 device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

}  // namespace

void open_audio_output(Machine& machine) {
    machine.audio_device = open_device(machine);
    sound_available = machine.audio_device != 0;
    if (!sound_available) {
        std::fprintf(stderr, "No sound device: the walker runs mute.\n");
        return;
    }
    silent_since_ms = SDL_GetTicks();
    follow_buzzer(machine);
}

void follow_buzzer(Machine& machine) {
    if (!sound_available) return;
    const bool sounding = machine.tone_frequency != 0 && machine.tone_level != 0;
    const u32 now_ms = SDL_GetTicks();
    if (sounding) {
        silent_since_ms = now_ms;
        if (machine.audio_device == 0) machine.audio_device = open_device(machine);
        if (machine.audio_device != 0) SDL_PauseAudioDevice(machine.audio_device, 0);
        return;
    }
    if (machine.audio_device == 0) return;
    SDL_PauseAudioDevice(machine.audio_device, 1);
    if (now_ms - silent_since_ms >= SILENCE_BEFORE_CLOSING_MS) close_audio_output(machine);
}

void close_audio_output(Machine& machine) {
    if (machine.audio_device != 0) SDL_CloseAudioDevice(machine.audio_device);
    machine.audio_device = 0;
}

void set_output_volume(int percent) { output_volume = percent < 0 ? 0 : percent > 100 ? 100 : percent; }

void set_output_muted(bool muted) { output_muted = muted; }

void scale_samples(u8* stream, int length, int percent) {
    if (percent >= 100) return;
    for (int i = 0; i + 1 < length; i += 2) {
        i16 sample;
        std::memcpy(&sample, stream + i, 2);
        sample = static_cast<i16>(sample * percent / 100);
        std::memcpy(stream + i, &sample, 2);
    }
}
