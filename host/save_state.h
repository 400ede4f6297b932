// The save state's file beside the EEPROM file: "PATH.state". What a state holds, when it may
// be restored and the trailer naming its EEPROM image are the front ends' shared rules
// (frontend/state_check.h); the desktop program only reads and writes the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/machine.h"
#include "frontend/state_check.h"

std::string state_path_for(const std::string& eeprom_path);

// The state file's bytes for the machine: the device core, then the trailer naming its image,
// then the wall-clock time of the save when one is given (frontend/state_format.h).
std::vector<u8> state_file_bytes(Machine& machine, std::optional<u64> saved_at_ms = std::nullopt);

struct StateFile {
    bool present = false;      // a file (of any kind) is under the state's name
    std::vector<u8> bytes;     // STATE_BUFFER_SIZE bytes, the first `count` read from the file
    std::size_t count = 0;
    const u8* data() const { return present ? bytes.data() : nullptr; }  // null: no state
};

// Reads up to STATE_BUFFER_SIZE bytes of the state file beside the EEPROM file.
StateFile read_state_file(const std::string& eeprom_path);
