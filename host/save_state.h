// The save state in a file beside the EEPROM image: "PATH.state" (the format is in
// frontend/state_format.h).
#pragma once

#include <string>

#include "device/machine.h"
#include "frontend/state_format.h"

std::string state_path_for(const std::string& eeprom_path);

// Writes the state file of the EEPROM path (through PATH.tmp and a rename); "couldn't save" on failure.
void save_state_file(Machine& machine, const std::string& eeprom_path);
