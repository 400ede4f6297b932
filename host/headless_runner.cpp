#include "host/headless_runner.h"

#include <time.h>

#include <cerrno>
#include <cstdio>

#include "firmware/firmware_tick.h"
#include "firmware/timing/time_base.h"
#include "host/boot_device.h"
#include "host/eeprom_file.h"
#include "host/input_script.h"
#include "host/ir_link.h"
#include "host/screenshot.h"
#include "host/stop_signals.h"

namespace {

constexpr u32 STEP_MS = 10;

void sleep_nanoseconds(u64 nanoseconds) {
    timespec pause{static_cast<time_t>(nanoseconds / 1000000000ull), static_cast<long>(nanoseconds % 1000000000ull)};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// The peer lives in real time: each step also sleeps its 10 ms. A pass that waited past the
// step's target (the connection's random waits) ran device time the step didn't cover; that
// is slept off before the bytes sent after the wait leave, and what arrived meanwhile is
// dropped, the walker not listening while it waits.
void keep_step_with_the_link(Machine& machine, u64 step_target) {
    if (machine.now > step_target) {
        sleep_nanoseconds((machine.now - step_target) * 1000000000ull / TICKS_PER_SECOND);
        drop_ir_arrivals(machine);
    }
    flush_ir(machine);
    sleep_nanoseconds(STEP_MS * 1000000ull);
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
        const u64 step_target = machine.now + ms_to_ticks(STEP_MS);
        firmware_tick(machine, STEP_MS);
        if (machine.ir_enabled) keep_step_with_the_link(machine, step_target);
    }
    write_screenshot(shot_path, machine.frame);  // a path that can't be written is skipped silently
    save_walker_files(machine, eeprom_path);
    return 0;
}
