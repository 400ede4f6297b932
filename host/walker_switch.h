// Opening another walker in a running window (drag and drop, File menu): the walker on screen
// is saved first, then the other one is loaded and booted with the usual checks.
#pragma once

#include <optional>
#include <string>

#include "device/machine.h"
#include "host/boot_device.h"

// Saves the current walker (its state dated back by `owed_ms` of time away not yet run), then
// opens and boots `next` in its place. Returns how it booted, or nothing, leaving the current
// walker running, when `next` names a folder or a file that can't be opened as a walker.
std::optional<BootOutcome> switch_walker(Machine& machine, const std::string& current, const std::string& next,
                                         u64 owed_ms = 0);

// The file dialog for a walker's EEPROM image; a name that doesn't exist yet is accepted (a
// blank walker). Nothing when it is cancelled.
std::optional<std::string> ask_for_walker_file();
