// The two ways the device starts: restoring the save state beside the EEPROM file, or the
// device's own cold boot when no readable state is there.
#pragma once

#include <string>

#include "device/machine.h"

// Call after the EEPROM image is loaded, the services filled (and the infrared link opened).
// Before a cold boot formats a walker that isn't ours (not blank, signature differing from
// the ROM's), the EEPROM file is first copied to PATH.bak.
void boot_device(Machine& machine, const std::string& eeprom_path);
