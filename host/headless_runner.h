// Runs the walker without a window or sound for a number of device seconds in 10 ms steps,
// fed by the input script, then writes the screenshot and saves both files.
#pragma once

#include <optional>
#include <string>

#include "device/machine.h"

// Returns the exit status, 0 once it has started.
int run_headless(Machine& machine, double seconds, const std::optional<std::string>& script,
                 const std::string& shot_path, const std::string& eeprom_path);
