#include "host/headless_runner.h"

#include <time.h>

#include <cerrno>

#include "device/lcd_controller.h"
#include "firmware/timing/firmware_tick.h"
#include "host/boot_device.h"
#include "host/eeprom_file.h"
#include "host/input_script.h"
#include "host/ir_link.h"
#include "host/save_state.h"
#include "host/screenshot.h"

namespace {

constexpr u32 STEP_MS = 10;

// Only the frame of the last step is looked at (the screenshot), and composing 6144 pixels
// after every 10 ms step would cost most of a headless run: the frame slot stays empty while
// the steps run, and the last frame is composed once at the end, as the last step would have.
void compose_final_frame(Machine& machine, void (*frame_out)(void*, const u8*)) {
    machine.services.frame_out = frame_out;
    if (frame_out == nullptr) return;
    u8 frame[FRAME_SIZE];
    compose_frame(machine.lcd, frame);
    frame_out(machine.services.user, frame);
}

void sleep_one_step() {
    timespec pause{0, static_cast<long>(STEP_MS) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

int run_headless(Machine& machine, double seconds, const std::optional<std::string>& script_text,
                 const std::string& shot_path, const std::string& eeprom_path) {
    boot_device(machine, eeprom_path);
    InputScript script = start_input_script(script_text);
    const double run_length_ms = seconds * 1000.0;
    void (*frame_out)(void*, const u8*) = machine.services.frame_out;
    machine.services.frame_out = nullptr;
    for (u64 step_clock_ms = 0; run_length_ms > static_cast<double>(step_clock_ms); step_clock_ms += STEP_MS) {
        apply_due_script_entries(script, machine, step_clock_ms);
        firmware_tick(machine, STEP_MS);
        if (machine.ir_enabled) {
            // The peer lives in real time: keep device time roughly in step with it.
            flush_ir(machine);
            sleep_one_step();
        }
    }
    compose_final_frame(machine, frame_out);
    write_screenshot(shot_path, machine.frame);  // a path that can't be written is skipped silently
    save_eeprom_file(machine, eeprom_path);
    save_state_file(machine, eeprom_path);
    return 0;
}
