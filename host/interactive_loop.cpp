#include "host/interactive_loop.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "firmware/firmware_tick.h"
#include "host/boot_device.h"
#include "host/eeprom_file.h"
#include "host/host_services.h"
#include "host/ir_link.h"
#include "host/key_map.h"
#include "host/save_state.h"

namespace {

constexpr u32 SAVE_INTERVAL_MS = 60000;

struct Screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

int report_sdl_error() {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
}

bool open_screen(Screen& screen, int scale) {
    screen.window = SDL_CreateWindow("Stepwalker", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, FRAME_WIDTH * scale,
                                     FRAME_HEIGHT * scale, 0);
    if (screen.window == nullptr) return false;
    screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (screen.renderer == nullptr) return false;
    SDL_RenderSetLogicalSize(screen.renderer, FRAME_WIDTH, FRAME_HEIGHT);
    screen.texture = SDL_CreateTexture(screen.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       FRAME_WIDTH, FRAME_HEIGHT);
    return screen.texture != nullptr;
}

// A device that can't be opened leaves audio_device 0: the walker runs silent.
void open_audio(Machine& machine) {
    SDL_AudioSpec wanted;
    std::memset(&wanted, 0, sizeof wanted);
    wanted.freq = AUDIO_SAMPLE_RATE;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = square_wave_callback;
    wanted.userdata = &machine;
    machine.audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (machine.audio_device != 0) SDL_PauseAudioDevice(machine.audio_device, 0);
}

// Returns false when the loop should end after this pass.
bool take_events(Machine& machine) {
    bool running = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) running = false;
        else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            if (apply_key_event(machine, event.key.keysym.sym, event.type == SDL_KEYDOWN, event.key.repeat != 0))
                running = false;
    }
    return running;
}

void paint_frame(const Machine& machine, Screen& screen) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screen.texture, nullptr, &pixels, &pitch) == 0) {  // a failed lock skips the frame
        u32* rows = static_cast<u32*>(pixels);
        for (int y = 0; y < FRAME_HEIGHT; ++y) {
            u32* row = rows + (pitch * y) / 4;
            for (int x = 0; x < FRAME_WIDTH; ++x) row[x] = DISPLAY_PALETTE[machine.frame[y * FRAME_WIDTH + x] & 3];
        }
        SDL_UnlockTexture(screen.texture);
    }
    SDL_RenderClear(screen.renderer);
    SDL_RenderCopy(screen.renderer, screen.texture, nullptr, nullptr);
    SDL_RenderPresent(screen.renderer);
}

// Where presentation isn't synchronised with the display (virtual displays, some drivers),
// a pass would return at once and the loop would spin a core: wait out the rest of 1/60 s.
void wait_out_frame(u64 pass_start) {
    const u64 frequency = SDL_GetPerformanceFrequency();
    const u64 frame = frequency / 60;
    const u64 spent = SDL_GetPerformanceCounter() - pass_start;
    if (spent < frame) SDL_Delay(static_cast<u32>((frame - spent) * 1000 / frequency));
}

void save_files(Machine& machine, const std::string& eeprom_path) {
    save_eeprom_file(machine, eeprom_path);
    save_state_file(machine, eeprom_path);
}

}  // namespace

const char* window_title_for(i32 motion_mode) {
    if (motion_mode == 2) return "Stepwalker (running)";
    if (motion_mode == 0) return "Stepwalker";
    return "Stepwalker (walking)";
}

int run_interactive(Machine& machine, int scale, const std::string& eeprom_path) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return report_sdl_error();
    Screen screen;
    if (!open_screen(screen, scale)) return report_sdl_error();
    open_audio(machine);
    boot_device(machine, eeprom_path);

    u32 last_tick = SDL_GetTicks();
    u32 last_save = last_tick;
    bool running = true;
    while (running) {
        const u64 pass_start = SDL_GetPerformanceCounter();
        running = take_events(machine);
        const u32 now_ms = SDL_GetTicks();
        firmware_tick(machine, now_ms - last_tick);  // unsigned: the counter may wrap
        if (now_ms - last_save >= SAVE_INTERVAL_MS) {
            save_files(machine, eeprom_path);
            last_save = now_ms;
        }
        if (machine.ir_enabled) flush_ir(machine);
        paint_frame(machine, screen);
        SDL_SetWindowTitle(screen.window, window_title_for(machine.motion_mode));
        last_tick = now_ms;
        if (running) wait_out_frame(pass_start);
    }

    save_files(machine, eeprom_path);
    if (machine.audio_device != 0) SDL_CloseAudioDevice(machine.audio_device);
    machine.audio_device = 0;
    SDL_Quit();
    return 0;
}
