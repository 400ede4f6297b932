// The walker's EEPROM file: the 65536 bytes of the image in address order, nothing else.
#pragma once

#include <string>

#include "device/machine.h"

// Fills the image with 0xFF, then reads up to 65536 bytes of the file over it. A missing or
// short file is reported on standard error and leaves the rest 0xFF.
void load_eeprom_file(Machine& machine, const std::string& path);

// Writes the whole image (through PATH.tmp and a rename); "couldn't save" on failure.
void save_eeprom_file(const Machine& machine, const std::string& path);
