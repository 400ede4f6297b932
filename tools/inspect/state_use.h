// Whether the program would restore a save state at its next start, decided by the program's
// own checks in its own order, so that the report never calls counters live that the walker
// would throw away.
#pragma once

#include <string>
#include <vector>

#include "device/machine.h"

struct StateUse {
    bool restored = false;
    std::string reason;  // why not, in words, when not restored
};

// `rom_window` is the ROM asset window the program would run with; null when no ROM was found,
// and then the image's signature is left unchecked.
StateUse state_use_at_start(const std::vector<u8>& state, const u8* eeprom, const u8* rom_window);
