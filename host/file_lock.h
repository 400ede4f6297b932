// The advisory lock on the walker's EEPROM file, held for the whole run, so that a second
// program opened on the same walker stops instead of overwriting the first one's progress.
//
// Saves replace the file by renaming a new one over it, so the lock moves along: the new file
// is locked before it appears under the walker's name, and the old one is let go after.
#pragma once

#include <string>

struct OpenedWalkerFile {
    int descriptor = -1;  // open for reading and locked; hand it to hold_walker_lock or close it
    int error = 0;        // the system's reason when it couldn't be opened (ENOENT: no such file)
    bool not_regular = false;         // a folder, a pipe, a device: never a walker
    bool open_elsewhere = false;      // another program holds the lock
};

// Opens PATH for reading without blocking (a pipe never stalls the start) and takes the lock.
// The walker this run already holds counts as free: its lock is shared with the new descriptor.
OpenedWalkerFile open_and_lock_walker_file(const std::string& path);
// The opened walker is the run's now: its lock is kept, the previous walker's let go.
void hold_walker_lock(int descriptor);

// True while this run holds the lock on some file of the walker.
bool walker_lock_held();
// The locked walker file's descriptor (open for reading), or -1.
int walker_lock_descriptor();
// Lets go of the walker's lock.
void release_walker_lock();
// Locks a replacement that isn't visible yet under the walker's name. False when that fails.
bool lock_replacement(int descriptor);
// The replacement is in place: its lock becomes the run's, the old file's is let go.
void adopt_walker_lock(int descriptor);
