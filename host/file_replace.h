// Replacing a file's whole contents so that a crash or power cut mid-write leaves either the
// old file or the new one, never a torn one: the bytes go to PATH.tmp beside it, are flushed
// to the disk, and PATH.tmp is renamed over PATH.
#pragma once

#include <cstddef>
#include <string>

#include "device/machine.h"

// True when all bytes reached the disk and PATH now holds them. On failure PATH is untouched
// and PATH.tmp is removed.
bool replace_file_contents(const std::string& path, const u8* bytes, std::size_t count);
