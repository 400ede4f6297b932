// The save state's format, shared by every front end: the running device core (RAM, display
// controller, time base, sound timer) as 6216 bytes, magic "PWS", version 1, every multi-byte
// field big-endian. Where the bytes are kept (a file, the browser's storage) is the front end's.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "device/machine.h"

constexpr std::size_t STATE_BUFFER_SIZE = 65536;

enum class StateDirection { machine_to_buffer, buffer_to_machine };

// The one routine that knows the layout. Writing, it stores the magic, the version and every
// field of the record into the buffer; reading, it skips the magic and version and loads the
// fields into the record. Returns the final cursor: the format's length.
std::size_t transfer_state(StateDirection direction, u8* buffer, Machine& record);

// The format's length, measured by a write into scratch storage.
std::size_t state_length();

// A state may be followed by records, each a 4-byte tag and a body of the tag's own size, each
// at most once and in any order. States from before a record existed stay readable.
// The trailer names the EEPROM image the state was saved with: "PWE", 1, then the image's
// 20-byte SHA-1 (written and checked by frontend/state_check.h).
constexpr u8 STATE_TRAILER_TAG[4] = {'P', 'W', 'E', 1};
constexpr std::size_t STATE_TRAILER_SIZE = sizeof STATE_TRAILER_TAG + 20;
// The wall-clock time the state was saved at: "PWT", 1, then milliseconds since 1970 UTC,
// 8 bytes big-endian. Opening the walker later runs the real time that passed since.
constexpr u8 STATE_SAVED_AT_TAG[4] = {'P', 'W', 'T', 1};
constexpr std::size_t STATE_SAVED_AT_SIZE = sizeof STATE_SAVED_AT_TAG + 8;

// True when `bytes` of `count` are a state this version reads: "PWS", version 1, the core,
// then nothing but known records.
bool is_readable_state(const u8* bytes, std::size_t count);

// The body of the record with `tag` (after the tag) in a readable state, or null without one.
const u8* find_state_record(const u8* bytes, std::size_t count, const u8 (&tag)[4]);

// Appends the saved-at record to a state's bytes.
void append_state_saved_at(std::vector<u8>& state, u64 saved_at_ms);
// The time a readable state was saved at, or nothing when it doesn't say (an older state).
std::optional<u64> state_saved_at(const u8* bytes, std::size_t count);

// Restores the device core from a readable state and tells the host the buzzer's tone.
void load_state(Machine& machine, const u8* bytes);
