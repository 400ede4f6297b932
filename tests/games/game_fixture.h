// A walker ready to play the games: registered, a companion walking, the display on, a route
// with known items and creatures, one short distinct sound per sound number (so a test can
// tell which sound was asked for), and a private copy of our ROM window whose game tables a
// test may change.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "device/address_access.h"
#include "device/machine.h"
#include "device/ram_map.h"
#include "support/test_machine.h"

class GameFixture : public ::testing::Test {
protected:
    static constexpr u8 CENTRE = 0x02;
    static constexpr u8 LEFT = 0x04;
    static constexpr u8 RIGHT = 0x08;
    static constexpr int NO_SOUND = -1;

    // EEPROM layout the games read.
    static constexpr u16 ROUTE = 0x8F00;
    static constexpr u16 ROUTE_ITEM_IDS = 0x8F8C;
    static constexpr u16 ROUTE_CREATURES = 0x8F52;
    static constexpr u16 CAUGHT_SLOTS = 0xCE8C;
    static constexpr u16 FOUND_SLOTS = 0xCEBC;
    static constexpr u16 JOURNAL = 0xCF0C;
    static constexpr u16 JOURNAL_ENTRY = 136;

    std::unique_ptr<Machine> machine = make_test_machine();
    std::array<u8, ROM_WINDOW_SIZE> rom{};
    Machine& m = *machine;

    void SetUp() override {
        std::memcpy(rom.data(), open_rom_window(), rom.size());
        m.rom_window = rom.data();
        write_be32(m, ram::random_state, 0x12345678);
        device_write(m, ram::sound_level, 1);
        device_write(m, ram::activity_flags, ACTIVITY_REGISTERED | ACTIVITY_COMPANION_WALKS | 0x10);
        write_be16(m, ram::watts, 100);
        write_be16(m, ram::transfer_end, ram::image_scratch);
        install_sounds();
        install_route();
        // The journal starts empty.
        for (int k = 0; k < 24; ++k) m.eeprom[JOURNAL + 132 + JOURNAL_ENTRY * k] = 0;
    }

    // Starts again from an erased walker (for tables of cases in one test).
    void fresh_walker() {
        std::memset(m.ram, 0, sizeof m.ram);
        std::memset(m.eeprom, 0xFF, sizeof m.eeprom);
        SetUp();
    }

    void set_rom(u16 address, u8 value) { rom[address - ROM_WINDOW_START] = value; }

    u8 var(u16 address) const { return ram_read(m, address); }
    void set(u16 address, u8 value) { device_write(m, address, value); }
    u8 state() const { return var(ram::screen_state); }

    // One input call with the given buttons newly pressed.
    void press(void (*input)(Machine&), u8 buttons) {
        set(ram::buttons_pressed, buttons);
        input(m);
        set(ram::buttons_pressed, 0);
    }

    // The sound last started (its number), or NO_SOUND; the sound is then over.
    int take_sound() {
        if (read_be16(m, ram::sound_ptr) == 0) return NO_SOUND;
        int sound = var(ram::sound_buffer);
        write_be16(m, ram::sound_ptr, 0);
        return sound;
    }

    u16 eeprom16(u16 address) const { return static_cast<u16>(m.eeprom[address] << 8 | m.eeprom[address + 1]); }
    u8 journal_kind(int entry) const { return m.eeprom[JOURNAL + JOURNAL_ENTRY * entry + 132]; }
    u16 journal_value(int entry) const { return eeprom16(static_cast<u16>(JOURNAL + JOURNAL_ENTRY * entry + 14)); }
    int journal_entries() const {
        int count = 0;
        for (int k = 0; k < 23; ++k) count += journal_kind(k) != 0;
        return count;
    }

    static u16 item_id(int index) { return static_cast<u16>(0x0140 + index); }

private:
    // Sound n: the two bytes (n, end code), so the sound buffer's first byte names it.
    void install_sounds() {
        for (int n = 0; n < 16; ++n) {
            u16 entry = static_cast<u16>(0x8CB0 + 4 * n);
            u16 offset = static_cast<u16>(2 * n);
            m.eeprom[entry] = static_cast<u8>(offset);
            m.eeprom[entry + 1] = static_cast<u8>(offset >> 8);
            m.eeprom[entry + 2] = 2;
            m.eeprom[entry + 3] = static_cast<u8>(n + 0x7F);
            m.eeprom[0x8CF0 + offset] = static_cast<u8>(n);
            m.eeprom[0x8CF0 + offset + 1] = 0x7F;
        }
    }

    // Ten items, all reachable from 0 steps, each with a 30 % chance; three creatures.
    void install_route() {
        std::memset(m.eeprom + ROUTE, 0, 190);
        for (int i = 0; i < 10; ++i) {
            m.eeprom[ROUTE_ITEM_IDS + 2 * i] = static_cast<u8>(item_id(i) >> 8);
            m.eeprom[ROUTE_ITEM_IDS + 2 * i + 1] = static_cast<u8>(item_id(i));
            m.eeprom[ROUTE + 0xB4 + i] = 30;
        }
        for (int d = 0; d < 3; ++d) {
            for (int b = 0; b < 16; ++b) m.eeprom[ROUTE_CREATURES + 16 * d + b] = static_cast<u8>(0x10 * (d + 1) + b);
            m.eeprom[ROUTE + 0x88 + d] = 50;
        }
        std::memset(m.eeprom + CAUGHT_SLOTS, 0, 48 + 12 + 40);
    }
};
