// Reading a walker file and the save state beside it, read-only: the EEPROM image as the
// walker would load it, and the state's bytes (judged later, as the program judges them).
#pragma once

#include <string>
#include <vector>

#include "device/machine.h"
#include "tools/inspect/walker_report.h"

struct WalkerFiles {
    std::vector<u8> eeprom = std::vector<u8>(EEPROM_SIZE, 0xFF);
    FileFacts facts;
    enum class StateFile { absent, unreadable, read } state_file = StateFile::absent;
    std::string state_path;
    std::vector<u8> state;  // the state file's bytes, when read (at most STATE_BUFFER_SIZE)
};

// False with a one-line reason when the EEPROM file itself can't be read (missing, a folder,
// a read error). A missing or unreadable state is not an error: it is reported.
bool read_walker_files(const std::string& path, WalkerFiles& files, std::string& error);
