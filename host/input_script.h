// The headless runner's input script: entries TIME:KEYS separated by ",". TIME is in seconds
// from the start of the run (as atof reads it); KEYS: E centre, L left, R right held,
// W walking, U running (upper case only; anything else does nothing). An entry with a colon
// means standing still unless it names W or U; one without a colon releases the buttons and
// keeps the motion.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "device/machine.h"

struct InputScript {
    std::string text;
    std::size_t position = 0;         // start of the next entry to apply
    double next_time_seconds = 1e30;  // 1e30: no script, or used up
};

InputScript start_input_script(const std::optional<std::string>& text);

// Applies, in order, every entry due at the step that starts at step_clock_ms; the last one
// decides the buttons.
void apply_due_script_entries(InputScript& script, Machine& machine, u64 step_clock_ms);
