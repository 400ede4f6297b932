// The two ways the device starts: restoring the save state beside the EEPROM file, or the
// device's own cold boot when no usable state is there.
#pragma once

#include <string>

#include "device/machine.h"

// Call after the EEPROM image is loaded, the services filled (and the infrared link opened).
// The state read when the walker was opened is restored when frontend/state_check.h allows it
// (over the image it was saved with, its fields ones the device holds); otherwise the reason is
// said on standard error and the device cold-boots.
void boot_device(Machine& machine, const std::string& eeprom_path);
