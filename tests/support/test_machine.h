// Fresh machines for tests: zeroed, wired to the host's services, reading the asset window
// of our generated ROM, with an erased (all 0xFF) EEPROM. Build as many as a test needs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/machine.h"

// The 49152 bytes of build/PWROM.bin (loaded once).
const std::vector<u8>& open_rom_image();
// Its last 1338 bytes: the ROM asset window.
const u8* open_rom_window();

std::unique_ptr<Machine> make_test_machine();

// Paths of generated files in the build folder.
std::string build_path(const std::string& name);
