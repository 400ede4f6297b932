// Whether a save state may be restored over an EEPROM image, and the state as every front end
// writes it: the device core (frontend/state_format.h) followed by a 24-byte trailer that names
// the EEPROM image it was saved with ("PWE", 1, the image's SHA-1). The desktop program and the
// page read and write states only through these functions, so that both restore exactly the
// states the other would, and a tool that reports on a state gives the program's own verdict.
//
// The rules:
// - a state is restored only over the image it was saved with: a trailer naming another image
//   refuses it; a state without the trailer (older versions wrote none) is used only when the
//   walker's own records in its RAM agree with the image's status record;
// - over an image the cold boot would format (its signature isn't this ROM's, or it is blank),
//   only a state whose trailer names this very image is restored: the device checks its
//   signature only when its battery is pulled, so a walker that ran with that image goes on;
// - the fields outside device RAM hold only what the running device can hold there; device RAM
//   may hold anything, since a peer may write any RAM byte and the firmware runs with it.
#pragma once

#include <cstddef>
#include <string>

#include "device/machine.h"
#include "frontend/state_format.h"

enum class StateVerdict {
    usable,
    absent,        // no state at all: the cold boot runs, and nothing needs saying
    unreadable,    // wrong length, magic or version
    out_of_range,  // a field outside device RAM holds a value the device never holds there
    other_image,   // saved with another EEPROM image, or beside an image the boot formats
    unproven,      // no trailer, and the walker's records in it don't match the image's
};

struct StateCheck {
    StateVerdict verdict = StateVerdict::absent;
    // One line that completes "PATH.state …: booting fresh"; empty when usable or absent.
    std::string reason;
};

// The verdict on `count` bytes of a state beside the EEPROM image `eeprom` (65536 bytes) for
// the ROM asset window `rom_window` (null reads as 0xFF). Null `bytes`: there is no state.
StateCheck check_state(const u8* bytes, std::size_t count, const u8* eeprom, const u8* rom_window);

// The same judgement of the fields alone, whatever image the state names: for tools and fuzzers
// that look at a state without its image.
StateCheck check_state_fields(const u8* bytes, std::size_t count);

// Restores the device core from a state that check_state found usable, and tells the host the
// buzzer's tone. Held events belong to a running connection: a state whose connection a peer
// ended by writing main_mode would otherwise never run another pass, so they are let go.
void restore_state(Machine& machine, const u8* bytes);

// Boots the walker from the state beside its image: restores it when check_state allows,
// cold-boots otherwise (null `bytes`: there is none). Returns the verdict to report.
StateCheck boot_from_state(Machine& machine, const u8* bytes, std::size_t count);

// True when the boot would format the image: its signature isn't the ROM's, it isn't blank,
// and the state beside it (`check`) won't be restored. Front ends keep the user's copy first.
bool boot_formats_image(const u8* eeprom, const u8* rom_window, const StateCheck& check);

// The length of a state with its trailer: what save_state_with_trailer writes.
std::size_t state_with_trailer_length();

// Writes the machine's state and the trailer naming its EEPROM image into `buffer` (at least
// STATE_BUFFER_SIZE bytes). Returns the length written.
std::size_t save_state_with_trailer(Machine& machine, u8* buffer);
