// The buzzer: a sound timer whose period sets the pitch and whose duty values set the
// loudness, stepped through a list of two-byte sound records at the timer's own events.
// The host hears only (frequency in Hz, level 0–2) through set_tone, whenever they change.
#pragma once

#include "device/machine.h"

constexpr u16 NOTE_PERIOD_TABLE = 0xBB4A;  // ROM window: period in ticks of each record code
constexpr u16 SOUND_TABLE = 0x8CB0;      // EEPROM: 4-byte entries (offset LE, length, checksum)
constexpr u16 SOUND_DATA = 0x8CF0;       // EEPROM: the records, at SOUND_DATA + offset
constexpr u8 SOUND_LENGTH_LIMIT = 192;

// Record codes (bits 0–6 of a record's second byte); any other code is a note.
constexpr u8 SOUND_CODE_TEMPO = 0x7B;
constexpr u8 SOUND_CODE_REST = 0x7D;
constexpr u8 SOUND_CODE_RESTART = 0x7E;
constexpr u8 SOUND_CODE_END = 0x7F;
constexpr u8 SOUND_TIE = 0x80;

constexpr u8 SOUND_OUTPUT_OFF = 0x80;
constexpr u8 SOUND_OUTPUT_ON = 0x83;

// One step of the melody at a sound-timer event: counts the current note down, inserts the
// gap after an untied note, or reads the next record and reprograms the timer.
void melody_step(Machine& machine);

struct Tone {
    u32 frequency;  // Hz, 0 for silence
    u8 level;       // 0 silent, 1 low, 2 high
};

// The tone the sound timer stands for: sounding only while enabled, output on (0x83) and
// with a period; the level counts the duty values that differ from the period.
Tone tone_of_sound_timer(const Machine& machine);

// Derives frequency and level from the sound timer and calls set_tone when they change.
void update_tone(Machine& machine);

// Sends (0, 0) unless the host was already told silence.
void silence_tone(Machine& machine);

// Stops the sound timer (enabled, running and output all 0) and silences the buzzer.
void stop_sound_timer(Machine& machine);

// Ends the sound being played (sound_ptr 0).
void end_sound(Machine& machine);
