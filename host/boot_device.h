// The two ways the device starts: restoring the save state beside the EEPROM file, or the
// device's own cold boot when no usable state is there.
#pragma once

#include <string>

#include "device/machine.h"

// Call after the EEPROM image is loaded, the services filled (and the infrared link opened).
// A state is restored only over the EEPROM image it was saved with: never over a blank image
// (the file was missing) or one the cold boot is about to format, and never when any of its
// fields lies outside what the device can hold.
void boot_device(Machine& machine, const std::string& eeprom_path);
