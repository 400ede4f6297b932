// The ROM's signature bytes (0xBF98–0xBF9F), which a walker formatted for that ROM carries in
// its EEPROM bytes 0–7. The ROM is found as the program finds it, but only read: --rom, the
// installed copy in the user data folder, then PWROM.bin in the working folder.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "device/machine.h"

struct RomSignature {
    std::optional<std::array<u8, 8>> bytes;
    std::string source;  // the ROM's path, or why no ROM was used
    std::vector<std::string> paths_tried;  // every path read in the search, valid or not
    std::vector<u8> window;  // the ROM asset window (0xBAC6–0xBFFF) the program would use; empty without a ROM
};

// With a --rom path that isn't a valid ROM, returns false and a one-line reason.
bool find_rom_signature(const std::optional<std::string>& rom_option, RomSignature& signature, std::string& error);

// The installed copy: $XDG_DATA_HOME/stepwalker/PWROM.bin, else ~/.local/share/stepwalker/PWROM.bin.
std::string installed_rom_path();
