// Runs the walker without a window or sound for a number of device seconds in 10 ms steps,
// fed by the input script, then writes the screenshot and saves both files. A stop signal
// (stop_signals.h) ends the run early, as its end would: "stopped by SIGTERM", screenshot, save.
// It runs exactly the device seconds it is given: the time since the walker was last saved is
// the window's to catch up, not the runner's, so that a script's results stay the same.
#pragma once

#include <optional>
#include <string>

#include "device/machine.h"
#include "host/boot_device.h"

// Returns the exit status, 0 once it has started (a failed save is reported, not an error).
int run_headless(Machine& machine, double seconds, const std::optional<std::string>& script,
                 const std::string& shot_path, const std::string& eeprom_path,
                 BootChoice boot_choice = BootChoice::restore_state);
