// The two ways the device starts: restoring the save state beside the EEPROM file, or the
// device's own cold boot when no usable state is there, or when the user resets the walker.
#pragma once

#include <optional>
#include <string>

#include "device/machine.h"

enum class BootChoice {
    restore_state,  // the save state when it is usable, otherwise a cold boot
    reset,          // a cold boot from the EEPROM whatever the state, as when the battery is taken out
};

struct BootOutcome {
    bool restored = false;           // the save state was restored
    std::optional<u64> saved_at_ms;  // the wall-clock time that state was saved at, when it says
};

// Call after the EEPROM image is loaded, the services filled (and the infrared link opened).
// The state read when the walker was opened is restored when frontend/state_check.h allows it
// (over the image it was saved with, its fields ones the device holds); otherwise the reason is
// said on standard error and the device cold-boots.
BootOutcome boot_device(Machine& machine, const std::string& eeprom_path,
                        BootChoice choice = BootChoice::restore_state);
