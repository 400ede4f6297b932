// The save state in a file beside the EEPROM image: "PATH.state" (the format is in
// frontend/state_format.h), followed on the desktop by a 24-byte trailer that names the EEPROM
// image the state belongs to ("PWE", 1, the image's SHA-1), and by the time it was saved at
// ("PWT", 1). States without them are still read; a state whose trailer names another image
// is not used.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/machine.h"
#include "frontend/state_format.h"

std::string state_path_for(const std::string& eeprom_path);

constexpr std::size_t EEPROM_DIGEST_SIZE = STATE_TRAILER_SIZE - sizeof STATE_TRAILER_TAG;

// The whole state file of the machine: the device core, then the trailer naming its EEPROM
// image, then the wall-clock time it was saved at when one is given.
std::vector<u8> state_file_bytes(Machine& machine, std::optional<u64> saved_at_ms = std::nullopt);

enum class StateVerdict {
    usable,
    unreadable,    // wrong length, magic or version, or fields the device can't hold
    other_eeprom,  // saved with another EEPROM image
};

// Whether a state file's bytes may be restored over a machine whose EEPROM image is `eeprom`:
// readable, saved with this image (when it says), and every field within its range, with the
// scheduled events no further than a day from the state's own time.
StateVerdict check_state(const u8* bytes, std::size_t count, const u8* eeprom);
