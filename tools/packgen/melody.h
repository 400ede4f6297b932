// The pack's sounds: melodies in a small note notation, turned into the walker's two-byte
// sound records (duration, code) and into the sound table that play_sound checks.
//
//   scale C4 42        ; record code 0 plays C4, code 41 the highest note of the ROM's table
//   sound 5 found      ; sound number and a name for people
//     tempo 140        ; beats per minute (a quarter note is 24 duration units)
//     C5/16 E5/16 G5/8. rest/16 C6/4~ C6/8   ; NOTE/LENGTH, '.' dotted, '~' tied to the next
//   end
//   sound 9 = 6        ; the same bytes as sound 6
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/packgen/source_text.h"

constexpr int SOUND_COUNT = 16;
constexpr int SOUND_MAX_LENGTH = 192;
constexpr std::uint8_t CODE_TEMPO = 0x7B;
constexpr std::uint8_t CODE_REST = 0x7D;
constexpr std::uint8_t CODE_END = 0x7F;

struct Sound {
    int number = -1;
    std::string name;
    int same_as = -1;  // another sound whose bytes this one shares
    std::vector<std::uint8_t> records;
    std::string file;
    int line = 0;
};

class MelodyBook {
public:
    // Parses "scale" and "sound … end" blocks; returns the index of the next line.
    std::size_t parse_scale(const std::vector<SourceLine>& lines, std::size_t at);
    std::size_t parse_sound(const std::vector<SourceLine>& lines, std::size_t at);

    // The 64-byte table at 0x8CB0 and the data from 0x8CF0 (padded to data_capacity bytes).
    void build(const std::string& where, int data_capacity, std::vector<std::uint8_t>& table,
               std::vector<std::uint8_t>& data) const;

    const std::array<Sound, SOUND_COUNT>& sounds() const { return sounds_; }

private:
    std::uint8_t note_code(const SourceLine& line, const std::string& note) const;
    int scale_base_ = -1;  // MIDI-style number of code 0
    int scale_count_ = 0;
    std::array<Sound, SOUND_COUNT> sounds_{};
};
