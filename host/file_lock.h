// The advisory lock on the walker's EEPROM file, held for the whole run, so that a second
// program opened on the same walker stops instead of overwriting the first one's progress.
//
// Saves replace the file by renaming a new one over it, so the lock moves along: the new file
// is locked before it appears under the walker's name, and the old one is let go after.
#pragma once

#include <string>

// The lock a run holds on one walker's file: the walker on screen has one, and a second walker
// opened beside it (to meet it) has its own.
struct WalkerLock {
    int descriptor = -1;  // the locked file, open for reading; -1 when none is held
};

struct OpenedWalkerFile {
    int descriptor = -1;  // open for reading and locked; hand it to hold_walker_lock or close it
    int error = 0;        // the system's reason when it couldn't be opened (ENOENT: no such file)
    bool not_regular = false;         // a folder, a pipe, a device: never a walker
    bool open_elsewhere = false;      // another program holds the lock
};

// Opens PATH for reading without blocking (a pipe never stalls the start) and takes the lock.
// The file `held` already locks counts as free: its lock is shared with the new descriptor.
OpenedWalkerFile open_and_lock_walker_file(const std::string& path, const WalkerLock& held);
// The opened walker is `lock`'s now: the descriptor is kept, the file it held before let go.
void hold_walker_lock(WalkerLock& lock, int descriptor);
// Lets go of the lock.
void release_walker_lock(WalkerLock& lock);
// True when another program (or another lock of this one) holds PATH's lock now.
bool locked_elsewhere(const std::string& path);
// Locks a replacement that isn't visible yet under the walker's name. False when that fails.
bool lock_replacement(int descriptor);
// The replacement is in place: its lock becomes `lock`'s, the old file's is let go.
void adopt_walker_lock(WalkerLock& lock, int descriptor);
