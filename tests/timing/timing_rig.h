// Machines for the timing tests: a test machine whose ROM window is a private copy of our
// generated one, with the tables the timing code reads set to known values, and fixture
// EEPROMs of formatted walkers built in the test.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "device/machine.h"

struct TimingRig {
    std::array<u8, ROM_WINDOW_SIZE> window{};
    std::unique_ptr<Machine> machine;
    Machine& m() { return *machine; }
    // Writes one byte of the private ROM window by its device address.
    void set_rom(u16 address, u8 value) { window[address - ROM_WINDOW_START] = value; }
};

// A zeroed test machine on a private ROM window copy with: the sine table
// round(2048·sin(2πf/64)) at 0xBDD0, the peak candidates 0–9 in order at 0xBEF8, and a note
// period table at 0xBB4A where code c has period 32 + c (the rest divisor, code 0x7D, is 1).
std::unique_ptr<TimingRig> make_timing_rig();

// A machine on the generated ROM window as it is (the integration tests).
std::unique_ptr<Machine> make_generated_rom_machine();

// Makes the EEPROM a formatted walker: the signature from the ROM window, a status block with
// the given clock_seconds (settings: sound level 2, contrast 4) and an identity record whose
// byte 91 is `walk_byte` (3: registered, a companion walks), both copies with checksums;
// the holdings, journal and partner areas are empty (0).
void format_walker_eeprom(Machine& machine, u32 clock_seconds, u8 walk_byte);

// Redundant record copy at `address` holding `bytes`, followed by its checksum.
void write_eeprom_record(Machine& machine, u16 address, const std::vector<u8>& bytes);
bool eeprom_record_valid(const Machine& machine, u16 address, u16 length);

// Calls to set_tone, recorded per machine by a replacement of the host's slot.
struct ToneCall {
    u32 frequency;
    u8 level;
};
void record_tones(Machine& machine);
const std::vector<ToneCall>& recorded_tones(const Machine& machine);

// Runs firmware_tick in calls of `step_ms` until `seconds` of device time have passed.
void run_for(Machine& machine, u32 seconds, u32 step_ms = 1000);
