/*
 * Builds a small walker with known contents and lets tests press buttons, read back results and
 * render screens. The constructor first patches a private ROM copy, then clears the upper EEPROM
 * half and fills in sounds and route, and finally sets RAM, saves the redundant records and starts
 * the display. The slot helpers copy or derive their contents from that route, so tests can
 * compare against its ids. A press marks the sound state before calling ui_input, which lets
 * sound_played tell afterwards whether a sound was started.
 */
#include "walker_fixture.h"

#include <cstring>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/graphics/display_startup.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/ui/ui_input.h"
#include "firmware/ui/ui_render.h"
#include "support/test_machine.h"

namespace {

// Sixteen entries of 4 bytes fill 0x40 bytes, so the data starts right after the table.
constexpr u16 SOUND_TABLE = 0x8CB0;
constexpr u16 SOUND_DATA = 0x8CF0;

void write_sound_table(Machine& machine) {
    for (u16 n = 0; n < 16; ++n) {
        u16 offset = static_cast<u16>(2 * n);
        u8* entry = &machine.eeprom[SOUND_TABLE + 4 * n];
        entry[0] = offset & 0xFF;
        entry[1] = offset >> 8;
        entry[2] = 2;
        // The last entry byte is the sum of the sound's two data bytes. Sound 3 has offset 6, data
        // 0x03 and 0x7F, and sum 0x82.
        entry[3] = static_cast<u8>(n + 0x7F);
        machine.eeprom[SOUND_DATA + offset] = static_cast<u8>(n);
        machine.eeprom[SOUND_DATA + offset + 1] = 0x7F;
    }
}

void write_route(WalkerFixture& f) {
    Machine& machine = f.m();
    u8* route = &machine.eeprom[0x8F00];
    std::memset(route, 0, 190);
    route[0] = 0x01;  // companion id 0x0101
    route[1] = 0x01;
    route[0x26] = 50;
    for (int k = 0; k < 3; ++k) {
        route[0x52 + 16 * k] = ROUTE_CREATURE_ID_BASE >> 8;
        route[0x52 + 16 * k + 1] = static_cast<u8>(ROUTE_CREATURE_ID_BASE + 1 + k);
        for (int j = 2; j < 16; ++j) route[0x52 + 16 * k + j] = static_cast<u8>(0x40 + 16 * k + j);
    }
    // Bit 7 is set here so that a test can see it being cleared when this creature becomes the
    // companion: 0xED turns into 0x6D.
    route[0x72 + 13] = 0xED;  // creature 2 is also the next companion (route bytes 114–129)
    // Item ids are stored high byte first but the thresholds low byte first. Thresholds and
    // chances start at 0, and a test that needs others sets them.
    for (int i = 0; i < 10; ++i) {
        f.set_eeprom_be16(static_cast<u16>(0x8F8C + 2 * i), static_cast<u16>(ROUTE_ITEM_ID_BASE + i));
        f.set_eeprom_le16(static_cast<u16>(0x8FA0 + 2 * i), 0);
        route[0xB4 + i] = 0;
    }
}

}  // namespace

WalkerFixture::WalkerFixture() : machine(make_test_machine()) {
    std::memcpy(rom.data(), open_rom_window(), ROM_WINDOW_SIZE);
    // The machine reads ROM through this pointer into the fixture's own array, so set_rom takes
    // effect at once. The fixture must stay where it is, since a moved one would leave the pointer
    // aimed at the old object.
    machine->rom_window = rom.data();
    const u8 costs[] = {10, 3, 0, 0, 0, 0};
    for (u16 i = 0; i < 6; ++i) set_rom(static_cast<u16>(0xBF0E + i), costs[i]);

    // This must come before the sound table and route, which lie in the cleared range. The counter
    // is 32 bits wide because a 16-bit one would wrap to 0 and never reach 0x10000.
    for (u32 a = 0x8000; a < 0x10000; ++a) machine->eeprom[a] = 0;  // slots, flags, journal empty
    write_sound_table(*machine);
    write_route(*this);

    Machine& mm = *machine;
    device_write(mm, ram::activity_flags, 0x10 | ACTIVITY_REGISTERED | ACTIVITY_COMPANION_WALKS);
    // 0x24 is (4 << 3) | (2 << 1).
    device_write(mm, ram::settings_byte, 0x24);  // sound level 2, contrast step 4
    device_write(mm, ram::sound_level, 2);
    device_write(mm, ram::contrast_base, 0x20);
    write_be16(mm, ram::watts, 100);
    write_be16(mm, ram::main_mode, MODE_WALKING);
    // Saved only after the RAM values are set, so the stored status already contains the 100
    // watts.
    write_redundant_record(mm, STATUS_RECORD, ram::status_block);
    // The identity record is put together in RAM at 0xF8F0 and saved from there. Its byte 91 is 3,
    // for a registered walker with a companion.
    for (u16 i = 0; i < 104; ++i) device_write(mm, static_cast<u16>(0xF8F0 + i), 0);
    device_write(mm, 0xF8F0 + 91, 3);
    write_redundant_record(mm, IDENTITY_RECORD, 0xF8F0);
    device_write(mm, ram::screen_vars, 32);
    init_display(mm);
}

void WalkerFixture::set_eeprom_be16(u16 address, u16 value) {
    machine->eeprom[address] = value >> 8;
    // The cast wraps the second byte's address from 0xFFFF to 0, which keeps it inside the EEPROM.
    machine->eeprom[static_cast<u16>(address + 1)] = value & 0xFF;
}
void WalkerFixture::set_eeprom_le16(u16 address, u16 value) {
    machine->eeprom[address] = value & 0xFF;
    machine->eeprom[static_cast<u16>(address + 1)] = value >> 8;
}
u16 WalkerFixture::eeprom_be16(u16 address) const {
    return static_cast<u16>(machine->eeprom[address] << 8 | machine->eeprom[static_cast<u16>(address + 1)]);
}

u8 WalkerFixture::ram(u16 address) const { return ram_read(*machine, address); }
void WalkerFixture::set_ram(u16 address, u8 value) { device_write(*machine, address, value); }
u8 WalkerFixture::state() const { return ram(ram::screen_state); }
u8 WalkerFixture::sub() const { return ram(ram::screen_sub); }
u8 WalkerFixture::step() const { return ram(ram::screen_step); }
u8 WalkerFixture::var(int index) const { return ram(static_cast<u16>(ram::screen_vars + index)); }

void WalkerFixture::fill_caught_slot(int k, int creature) {
    for (int i = 0; i < 16; ++i) machine->eeprom[0xCE8C + 16 * k + i] = machine->eeprom[0x8F52 + 16 * creature + i];
}
void WalkerFixture::fill_found_slot(int k, int item) { set_eeprom_be16(static_cast<u16>(0xCEBC + 4 * k), static_cast<u16>(ROUTE_ITEM_ID_BASE + item)); }
void WalkerFixture::fill_received_slot(int k, int item) {
    set_eeprom_be16(static_cast<u16>(0xCEC8 + 4 * k), static_cast<u16>(ROUTE_ITEM_ID_BASE + item));
}

int WalkerFixture::press(u8 buttons) {
    // A zero pointer means that no sound has started. Resetting it before each press keeps an
    // earlier sound from being reported again.
    write_be16(*machine, ram::sound_ptr, 0);
    set_ram(ram::sound_buffer, 0xEE);
    set_ram(ram::buttons_pressed, buttons);
    ui_input(*machine);
    return sound_played();
}

int WalkerFixture::sound_played() const {
    if (read_be16(*machine, ram::sound_ptr) == 0) return NO_SOUND;
    // The first data byte of fixture sound n is n, so the buffer's first byte is the sound's
    // number.
    return ram(ram::sound_buffer);
}

u8 WalkerFixture::journal_kind(int k) const { return machine->eeprom[journal_entry(k) + 132]; }
u16 WalkerFixture::journal_value(int k) const { return eeprom_be16(static_cast<u16>(journal_entry(k) + 14)); }

std::array<u8, FRAME_SIZE> WalkerFixture::render() {
    Machine& mm = *machine;
    for (u8 page = 0; page < 8; ++page) clear_bank_page(mm, page);
    ui_render(mm);
    flip_display_bank(mm);
    // Advancing the count makes successive calls show successive blink phases. The u8 cast wraps
    // 255 to 0.
    set_ram(ram::frame_count, static_cast<u8>(ram(ram::frame_count) + 1));
    std::array<u8, FRAME_SIZE> frame{};
    compose_frame(mm.lcd, frame.data());
    return frame;
}
