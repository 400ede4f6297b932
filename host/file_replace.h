// Replacing a file's whole contents so that a crash, a kill or a power cut mid-write leaves
// either the old file or the new one, never a torn one: the bytes go to a temporary file
// beside PATH, are flushed to the disk, and the temporary file is renamed over PATH.
//
// The temporary file has a short hidden name made from a digest of PATH's name, so that it
// fits the file system's name limit however long PATH's name is, and so that one left over
// by a kill is simply overwritten by the next save of the same file.
#pragma once

#include <cstddef>
#include <string>

#include "device/machine.h"

std::string temporary_path_for(const std::string& path);

// A replacement written and flushed, waiting to be put in place. Two of them can be
// prepared first and renamed one right after the other, so that the window between the two
// renames is as small as the file system allows.
struct PreparedReplacement {
    std::string path;
    std::string temporary_path;
    int descriptor = -1;        // the temporary file, open until the replacement is finished
    bool must_not_exist = false;  // PATH didn't exist when we started: never rename over a newcomer
    int error = 0;              // the system's reason when preparing or placing failed
    bool placed = false;        // the new file is under PATH
    bool exchanged = false;     // placed by a swap: the temporary name now holds the old file
    bool restorable = false;    // placed so that taking it back restores what PATH was
};

// Writes the bytes into the temporary file, with the permission bits of the file it will
// replace, and flushes them to the disk. Fails, touching nothing, when PATH exists but is no
// regular file or has no write permission bit at all (a read-only walker stays as it is).
bool prepare_replacement(const std::string& path, const u8* bytes, std::size_t count, bool must_not_exist,
                         PreparedReplacement& prepared);
// Renames the temporary file over PATH. The descriptor stays open (it now names PATH's file).
bool put_replacement_in_place(PreparedReplacement& prepared);
// Puts two prepared replacements in place together: both, or neither. Where the file system
// can swap two names atomically, the old files are swapped out, not renamed over, so that when
// the second can't be placed the first is swapped back. Only a crash between the two renames
// can leave one new file beside one old one.
bool put_pair_in_place(PreparedReplacement& first, PreparedReplacement& second);
// Closes the descriptor; removes the temporary file when it was never put in place, or the
// old file that a swap left under the temporary name.
void finish_replacement(PreparedReplacement& prepared);
// Flushes the folder that holds PATH, so that the renames themselves reach the disk.
void sync_folder_of(const std::string& path);

// All of the above for one file. True when all bytes reached the disk and PATH now holds them.
// On failure PATH is untouched and the temporary file is removed.
bool replace_file_contents(const std::string& path, const u8* bytes, std::size_t count);
