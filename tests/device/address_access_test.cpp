/*
 * Reads and writes a test machine through sixteen-bit device addresses and compares the result
 * with the memory behind them. RAM answers at 0xF780–0xFF7F and the ROM window at 0xBAC6–0xBFFF;
 * at the other addresses tried, reads give 0xFF and writes change nothing. The multi-byte helpers
 * apply this rule byte by byte, so a value may lie partly in RAM. The fixture builds a fresh
 * machine for each test.
 */
#include <gtest/gtest.h>

#include "device/address_access.h"
#include "support/test_machine.h"

namespace {

struct AddressAccess : ::testing::Test {
    std::unique_ptr<Machine> machine = make_test_machine();
};

// The addresses sit on both sides of each edge: 0xF77F and 0xFF80 are one byte outside RAM, 0xBAC5
// and 0xC000 one byte outside the window. Inside the window ram_read still answers 0xFF, where
// device_read finds the ROM byte.
TEST_F(AddressAccess, ReadsRamTheRomWindowOrFF) {
    machine->ram[0] = 0x12;
    machine->ram[RAM_SIZE - 1] = 0x34;
    const u8* window = open_rom_window();
    struct Case {
        u16 address;
        u8 device, ram_only;
    } cases[] = {
        {0xF780, 0x12, 0x12},
        {0xFF7F, 0x34, 0x34},
        {0xFF80, 0xFF, 0xFF},
        {0xF77F, 0xFF, 0xFF},
        {0xC000, 0xFF, 0xFF},
        {0xBAC5, 0xFF, 0xFF},
        {0xBAC6, window[0], 0xFF},
        {0xBFFF, window[ROM_WINDOW_SIZE - 1], 0xFF},
        {0x0000, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(device_read(*machine, c.address), c.device);
        EXPECT_EQ(ram_read(*machine, c.address), c.ram_only);
    }
}

TEST_F(AddressAccess, TwoMachinesReadTheirOwnWindows) {
    auto other = make_test_machine();
    u8 window[ROM_WINDOW_SIZE] = {};
    window[0] = 0x5A;
    other->rom_window = window;
    EXPECT_EQ(device_read(*other, 0xBAC6), 0x5A);
    EXPECT_EQ(device_read(*machine, 0xBAC6), open_rom_window()[0]);
}

TEST_F(AddressAccess, WritesOutsideRamAreLost) {
    u8 before[RAM_SIZE];
    std::copy(machine->ram, machine->ram + RAM_SIZE, before);
    for (u16 address : {0xFF80, 0xBAC6, 0xF77F, 0x0000}) device_write(*machine, address, 0x77);
    EXPECT_TRUE(std::equal(before, before + RAM_SIZE, machine->ram));
    EXPECT_EQ(device_read(*machine, 0xBAC6), open_rom_window()[0]);
}

TEST_F(AddressAccess, MultiByteValuesAreBigEndian) {
    write_be32(*machine, 0xF801, 0x11223344);
    EXPECT_EQ(machine->ram[0x81], 0x11);
    EXPECT_EQ(machine->ram[0x84], 0x44);
    EXPECT_EQ(read_be16(*machine, 0xF802), 0x2233);
    EXPECT_EQ(read_be32(*machine, 0xF801), 0x11223344u);
}

TEST_F(AddressAccess, ValuesStraddlingTheEndOfRamReadFFAndLoseBytes) {
    machine->ram[RAM_SIZE - 1] = 0xAB;
    EXPECT_EQ(read_be16(*machine, 0xFF7F), 0xABFF);
    // The four bytes go to 0xFF7E–0xFF81: 0x01 and 0x02 land in RAM, 0x03 and 0x04 are lost, and
    // reading back puts 0xFF in their places.
    write_be32(*machine, 0xFF7E, 0x01020304);
    EXPECT_EQ(machine->ram[RAM_SIZE - 2], 0x01);
    EXPECT_EQ(machine->ram[RAM_SIZE - 1], 0x02);
    EXPECT_EQ(read_be32(*machine, 0xFF7E), 0x0102FFFFu);
}

TEST_F(AddressAccess, AddressesWrapAtSixteenBits) {
    // 0xFFFF + 1 continues at 0x0000, outside RAM.
    EXPECT_EQ(read_be16(*machine, 0xFFFF), 0xFFFF);
    write_be16(*machine, 0xFFFF, 0x1234);
    EXPECT_EQ(ram_read(*machine, 0x0000), 0xFF);
}

// RAM, the time and the sent tone level go back to zero, while the EEPROM, the motion mode and the
// host pointer must survive the clearing.
TEST_F(AddressAccess, ClearDeviceCoreKeepsHostAttachments) {
    machine->ram[5] = 1;
    machine->now = 99;
    machine->tone_sent_level = 2;
    machine->eeprom[7] = 0x42;
    machine->motion_mode = 2;
    clear_device_core(*machine);
    EXPECT_EQ(machine->ram[5], 0);
    EXPECT_EQ(machine->now, 0u);
    EXPECT_EQ(machine->tone_sent_level, 0);
    EXPECT_EQ(machine->eeprom[7], 0x42);
    EXPECT_EQ(machine->motion_mode, 2);
    EXPECT_EQ(machine->host, &machine->services);
}

}  // namespace
