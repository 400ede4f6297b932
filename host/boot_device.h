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
    bool restored = false;               // the save state was restored
    std::optional<u64> saved_at_ms;      // the wall-clock time that state was saved at, when it says
};

// Call after the EEPROM image is loaded, the services filled (and the infrared link opened).
// A state is restored only over the EEPROM image it was saved with: never over a blank image
// (the file was missing) or one the cold boot is about to format, and never when any of its
// fields lies outside what the device can hold.
BootOutcome boot_device(Machine& machine, const std::string& eeprom_path,
                        BootChoice choice = BootChoice::restore_state);
