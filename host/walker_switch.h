// Opening another walker in a running window (drag and drop, File menu): the walker on screen
// is saved first, then the other one is loaded and booted with the usual checks.
#pragma once

#include <optional>
#include <string>

#include "device/machine.h"

// Saves the current walker, then opens `next` in its place. Returns false, leaving the current
// walker running, when `next` names a folder or a file that can't be opened as a walker.
bool switch_walker(Machine& machine, const std::string& current, const std::string& next);

// The file dialog for a walker's EEPROM image; a name that doesn't exist yet is accepted (a
// blank walker). Nothing when it is cancelled.
std::optional<std::string> ask_for_walker_file();
