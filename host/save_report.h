// What the window says about saving: the message line after a save, the box that a failed save
// shows, the question before leaving a walker whose last save failed, and the warning at start
// when the walker's progress can't be saved where it is. The boxes' titles say what they are
// about, so that a window manager's list (and a test) tells them apart.
#pragma once

#include <string>

#include "host/eeprom_file.h"

// "Saved walker.bin", the new name a replaced file's walker went to, or "Not saved: the disk
// is full".
std::string save_message(const SaveOutcome& outcome);

// A box titled "Not saved": "Couldn't save walker.bin: the disk is full.", and that the walker
// keeps running and is tried again.
void show_save_problem(const SaveOutcome& outcome);

// After a failed save, before the walker is left: a box titled `title` ("Quit without
// saving?") with the problem and two buttons, `leave_label` (Return) and "Keep running"
// (Escape). True when the user chose to leave, or when no box can be shown (the problem is on
// standard error already, and a user who can't be asked is never kept from leaving).
bool ask_to_leave_unsaved(const SaveOutcome& outcome, const char* title, const char* leave_label);

// A box titled "Can't save here" with the warning.
void show_save_warning(const std::string& warning);
