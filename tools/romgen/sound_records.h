// The buzzer's note table and sounds written as records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/romgen/asset_text.h"

// The note period table, one line per record code from 0 upwards: "NAME PERIOD", the
// period in ticks of 1/32768 s (frequency = 32768 / period). Names are unique and the
// periods fall strictly, so a higher code is a higher note.
struct NoteTable {
    std::vector<std::string> names;
    std::vector<std::uint8_t> periods;
};

NoteTable load_note_table(const AssetSection& section);

// A sound as two-byte records (duration, code with the tie bit 0x80), one per line:
//   note NAME DURATION [tie]   a note of the table
//   rest DURATION              silence
//   end                        the end record, required as the last line
std::vector<std::uint8_t> load_sound(const AssetSection& section, const NoteTable& notes);

constexpr std::uint8_t SOUND_REST = 0x7D;
constexpr std::uint8_t SOUND_END = 0x7F;
constexpr std::uint8_t SOUND_TIE = 0x80;
