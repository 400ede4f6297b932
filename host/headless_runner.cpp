#include "host/headless_runner.h"

#include <time.h>

#include <cerrno>
#include <cstdio>

#include "firmware/firmware_tick.h"
#include "host/boot_device.h"
#include "host/eeprom_file.h"
#include "host/input_script.h"
#include "host/ir_link.h"
#include "host/screenshot.h"
#include "host/stop_signals.h"

namespace {

constexpr u32 STEP_MS = 10;

void sleep_one_step() {
    timespec pause{0, static_cast<long>(STEP_MS) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

int run_headless(Machine& machine, double seconds, const std::optional<std::string>& script_text,
                 const std::string& shot_path, const std::string& eeprom_path, BootChoice boot_choice) {
    boot_device(machine, eeprom_path, boot_choice);
    InputScript script = start_input_script(script_text);
    const double run_length_ms = seconds * 1000.0;
    for (u64 step_clock_ms = 0; run_length_ms > static_cast<double>(step_clock_ms); step_clock_ms += STEP_MS) {
        if (int signal_number = stop_signal_received()) {
            std::fprintf(stderr, "stopped by %s\n", stop_signal_name(signal_number));
            break;
        }
        apply_due_script_entries(script, machine, step_clock_ms);
        firmware_tick(machine, STEP_MS);
        if (machine.ir_enabled) {
            // The peer lives in real time: keep device time roughly in step with it.
            flush_ir(machine);
            sleep_one_step();
        }
    }
    write_screenshot(shot_path, machine.frame);  // a path that can't be written is skipped silently
    save_walker_files(machine, eeprom_path);
    return 0;
}
