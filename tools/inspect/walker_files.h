// Reading a walker file and the save state beside it, read-only: the EEPROM image as the
// walker would load it, and the running device from the state when this version reads it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/machine.h"
#include "tools/inspect/walker_report.h"

struct WalkerFiles {
    std::vector<u8> eeprom = std::vector<u8>(EEPROM_SIZE, 0xFF);
    FileFacts facts;
    LiveState::Status state_status = LiveState::Status::absent;
    std::string state_path;
    std::size_t state_bytes = 0;
    std::unique_ptr<Machine> state;  // the restored device core, when state_status is read
};

// False with a one-line reason when the EEPROM file itself can't be read (missing, a folder,
// a read error). A missing or unreadable state is not an error: it is reported.
bool read_walker_files(const std::string& path, WalkerFiles& files, std::string& error);
