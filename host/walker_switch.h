// Opening another walker in a running window (drag and drop, File menu): the walker on screen
// is saved first, then the other one is loaded and booted with the usual checks.
#pragma once

#include <optional>
#include <string>

#include "device/machine.h"
#include "host/boot_device.h"
#include "host/eeprom_file.h"

struct WalkerSwitch {
    bool opened = false;      // the other walker runs now
    bool save_tried = false;  // the walker on screen was saved (or tried): `saved` says how
    SaveOutcome saved;
    BootOutcome boot;         // how the other walker booted, when opened
};

// Asked when the walker on screen couldn't be saved: true to open the other one all the same.
using LeaveUnsavedQuestion = bool (*)(const SaveOutcome& saved);

// Saves the current walker (its state dated back by `owed_ms` of time away not yet run), then
// opens `next` in its place, its files then at walker_file_path(). The current walker stays
// running when `next` names a folder or a file that can't be opened as a walker, or when its
// save failed and `leave_unsaved` says to stay.
WalkerSwitch switch_walker(Machine& machine, const std::string& current, const std::string& next,
                           LeaveUnsavedQuestion leave_unsaved, u64 owed_ms = 0);

// The file dialog for a walker's EEPROM image; a name that doesn't exist yet is accepted (a
// blank walker). Nothing when it is cancelled.
std::optional<std::string> ask_for_walker_file();
