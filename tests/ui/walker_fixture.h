// A small registered walker built in the test: a sound table whose sound n is the record
// (n, end) so that the sound a screen asked for can be read back from the sound buffer, a
// route block with known ids, thresholds and chances, empty slots, valid status and identity
// records, and its own copy of the ROM asset window that a test may patch.
#pragma once

#include <array>
#include <memory>

#include "device/machine.h"

constexpr u16 ROUTE_ITEM_ID_BASE = 0x1000;  // item i of the fixture route has id 0x1000 + i
constexpr u16 ROUTE_CREATURE_ID_BASE = 0x0200;  // creature k (0–2) has id 0x0201 + k
constexpr int NO_SOUND = -1;

struct WalkerFixture {
    std::unique_ptr<Machine> machine;
    std::array<u8, ROM_WINDOW_SIZE> rom{};

    WalkerFixture();
    Machine& m() { return *machine; }

    void set_rom(u16 address, u8 value) { rom[address - ROM_WINDOW_START] = value; }
    void set_eeprom(u16 address, u8 value) { machine->eeprom[address] = value; }
    void set_eeprom_be16(u16 address, u16 value);
    void set_eeprom_le16(u16 address, u16 value);
    u16 eeprom_be16(u16 address) const;

    // RAM shortcuts.
    u8 ram(u16 address) const;
    void set_ram(u16 address, u8 value);
    u8 state() const;
    u8 sub() const;
    u8 step() const;
    u8 var(int index) const;

    // Fills caught slot k (0–2) with route creature c (0–2), found slot k with item i,
    // received slot k with item i.
    void fill_caught_slot(int k, int creature);
    void fill_found_slot(int k, int item);
    void fill_received_slot(int k, int item);

    // One ui_input call with these buttons newly pressed (0x02 C, 0x04 L, 0x08 R).
    // Returns the sound it started last, or NO_SOUND.
    int press(u8 buttons);
    // The sound started since the last press (from the sound buffer), or NO_SOUND.
    int sound_played() const;

    // Kind byte and value of journal entry k.
    u8 journal_kind(int k) const;
    u16 journal_value(int k) const;
    // Renders the current screen into a cleared bank, flips and returns the frame (96×64 levels).
    std::array<u8, FRAME_SIZE> render();
};

// Journal entry k's first byte in the EEPROM.
constexpr u16 journal_entry(int k) { return static_cast<u16>(0xCF0C + 136 * k); }
