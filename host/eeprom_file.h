// The walker's files: the EEPROM file (the 65536 bytes of the image in address order, nothing
// else) and the save state beside it. A user's walker file is never lost: it is read only when
// it can be read whole, locked for the run, copied before it is formatted, and replaced only
// by a complete new file.
#pragma once

#include <string>

#include "device/machine.h"

// Opens, locks and reads the EEPROM file into the image (0xFF beyond a short file; all 0xFF
// for a name that doesn't exist yet, a blank walker). A foreign walker that the cold boot
// will format is first copied to PATH.bak. False, after a one-line report on standard error
// (and in a message box when `show_box`), when the run must stop: a file that exists but
// can't be read, isn't a regular file, is open in another program, is the ROM, or whose copy
// couldn't be made.
bool open_eeprom_file(Machine& machine, const std::string& path, bool show_box);

// Saves the EEPROM file and the state file together: both are written and flushed before
// either is renamed into place, the EEPROM first. "couldn't save %s" for a file that failed.
// The state is dated with the wall clock, less `owed_ms`: real time the device has not run
// yet (time away still being caught up), which the next opening runs.
void save_walker_files(Machine& machine, const std::string& path, u64 owed_ms = 0);
