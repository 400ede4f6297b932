// The sounds the screens ask for: numbers of the EEPROM sound table, and play_sound, which
// loads one into the sound buffer for the melody player to play.
#pragma once

#include "device/machine.h"

namespace sound {
constexpr u8 confirm = 0;
constexpr u8 back = 1;
constexpr u8 cursor = 2;
constexpr u8 refused = 4;
constexpr u8 chime = 6;  // a step of the communication sequences
constexpr u8 reward = 7;
constexpr u8 visit = 9;  // a visitor's present arrives
}  // namespace sound

// Starts sound n of the EEPROM sound table (nothing at sound level 0, nor for an entry longer
// than the buffer): loads it into the sound buffer and points the player at it; a sound whose
// checksum or end marker is wrong stops playing (sound_ptr 0).
void play_sound(Machine& machine, u8 sound);
