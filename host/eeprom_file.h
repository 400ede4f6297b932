// The walker's files: the EEPROM file (the 65536 bytes of the image in address order, nothing
// else) and the save state beside it. A user's walker file is never lost: it is read only when
// it can be read whole, locked for the run (a new name too: its blank file is made at once),
// copied before it is formatted, replaced only by a complete new file together with its state,
// and never written over when another file took its place while the walker ran.
#pragma once

#include <string>
#include <vector>

#include "device/machine.h"
#include "frontend/sha1.h"
#include "host/file_lock.h"
#include "host/save_state.h"

// A walker's files as this run holds them: the walker on screen, or a second walker opened
// beside it (to meet it).
struct HeldWalker {
    std::string path;                // its EEPROM file, symbolic links followed
    std::vector<std::string> names;  // every name it was known by: as given, as followed, saved as
    WalkerLock lock;                 // held from the opening to the closing
    bool made_here = false;          // its file is the blank one this run made for a new name
    bool saved = false;              // this run has saved it at least once
    bool must_not_exist = false;     // no file of ours is under the name: never rename over a newcomer
    Sha1Digest contents{};           // of the file as this run last read or wrote it
    StateFile state;                 // the state beside it, as judged at the opening
    std::string copy_path;           // where a copy was kept before the walker is formatted
};

// Opens, locks and reads the EEPROM file into the image (0xFF beyond a short file). A name
// that doesn't exist yet is a blank walker, whose file is made (all 0xFF) and locked at once,
// so that a second program on the same name stops. A symbolic link is followed: the walker's
// files are the link's target and its state beside it (walker_file_path()). A foreign walker
// that the cold boot will format is first copied, with its state, to the first free
// PATH.bak, PATH.bak.1, … False, after a one-line report on standard error (and in a message
// box when `show_box`), when the run must stop: a file that exists but can't be read, isn't a
// regular file, is open in another program, is the ROM, or whose copy couldn't be made.
bool open_eeprom_file(Machine& machine, const std::string& path, bool show_box);

// The same for a second walker: opened into `walker` (which lets go of what it held before)
// and `machine`. Close it with close_walker_files, which lets go of its lock.
bool open_walker_files(HeldWalker& walker, Machine& machine, const std::string& path, bool show_box);
void close_walker_files(HeldWalker& walker);

// The EEPROM file of the walker opened last, its symbolic links followed; where it is saved.
const std::string& walker_file_path();

// Where the walker opened last was copied before its formatting ("walker.bin.bak.1", as
// standard error says too); empty when it wasn't.
const std::string& walker_copy_path();

// The state file beside the walker as it was when the walker was opened (the one the opening
// judged); read afresh for any other path.
StateFile state_read_at_opening(const std::string& eeprom_path);

// A start that fails after the walker was opened: the blank file made for a new name goes.
void remove_unsaved_new_walker_file();

// Why the walker's progress can't be saved where it is (its file or state read-only, its folder
// not writable), as one line; empty when nothing stands in the way.
std::string walker_save_warning();

struct SaveOutcome {
    bool saved = false;
    std::string path;     // the EEPROM file saved: PATH, or the new name beside a replaced file
    std::string problem;  // when not saved, in a few words: "the disk is full", "walker.bin is read-only"
    std::string notice;   // when saved under a new name: what happened and where it went
};

// Saves the EEPROM file and the state file together: both are written and flushed before
// either takes its name, and either both take their names or neither does. When the opened
// walker's file was replaced on the disk while it ran (another file moved or copied over it),
// both are saved beside it under a free name (walker-1.bin, …) instead, and the walker goes on
// there. "couldn't save %s" on standard error for each file that wasn't saved. The state is
// dated with the wall clock, less `owed_ms`: real time the device has not run yet (time away
// still being caught up), which the next opening runs.
SaveOutcome save_walker_files(Machine& machine, const std::string& path, u64 owed_ms = 0);
// The same for a walker opened with open_walker_files.
SaveOutcome save_walker_files(HeldWalker& walker, Machine& machine, u64 owed_ms = 0);
