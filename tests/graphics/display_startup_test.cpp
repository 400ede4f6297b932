#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/graphics/display_startup.h"
#include "support/test_machine.h"

namespace {

struct DisplayStartup : ::testing::Test {
    std::unique_ptr<Machine> machine = make_test_machine();

    void SetUp() override {
        for (u8& byte : machine->lcd.vram) byte = 0x33;
    }
    void store_script(std::initializer_list<u8> bytes) {
        std::vector<u8> record(64, 0);
        std::copy(bytes.begin(), bytes.end(), record.begin());
        for (int i = 0; i < 64; ++i) device_write(*machine, static_cast<u16>(0xF900 + i), record[i]);
        write_redundant_record(*machine, DISPLAY_SCRIPT_RECORD, 0xF900);
    }
};

TEST_F(DisplayStartup, BlankEepromRunsTheRomDefault) {
    device_write(*machine, ram::settings_byte, 3 << 3);
    init_display(*machine);
    u8 base = device_read(*machine, 0xBEB8);
    EXPECT_EQ(ram_read(*machine, ram::contrast_base), base);
    EXPECT_EQ(machine->lcd.contrast, (base + 3) & 0x3F);
    EXPECT_EQ(read_be16(*machine, ram::transfer_end), 0xF930);
}

TEST_F(DisplayStartup, StoredScriptSetsBaseAndStartLine) {
    machine->lcd.start_line = 40;
    store_script({0x5A, 0x40, 0x00, 0xFE});
    device_write(*machine, ram::settings_byte, 2 << 3);
    init_display(*machine);
    EXPECT_EQ(ram_read(*machine, ram::contrast_base), 0x5A);
    EXPECT_EQ(machine->lcd.start_line, 0);
    EXPECT_EQ(machine->lcd.contrast, (0x5A + 2) & 0x3F);
}

TEST_F(DisplayStartup, SkipMarkerDropsItselfAndTheNextByte) {
    struct Case {
        const char* name;
        std::initializer_list<u8> script;
        u8 start_line;
    } cases[] = {
        // FD and 0x40 dropped; 0x40 0x20 then set the start line (read plainly: 0x40 0x40).
        {"skip", {0x01, 0xFD, 0x40, 0x40, 0x20, 0xFE}, 0x20},
        // The byte after the pair goes to the controller unexamined, even an end marker.
        {"unexamined", {0x01, 0xFD, 0x00, 0xFE, 0x40, 0x30, 0xFE}, 0x30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine = make_test_machine();
        store_script(c.script);
        init_display(*machine);
        EXPECT_EQ(machine->lcd.start_line, c.start_line);
    }
}

TEST_F(DisplayStartup, LeavesBothBanksBlankTheDisplayOnAndBankZeroForDrawing) {
    machine->lcd.power_save = 1;
    init_display(*machine);
    for (int page = 0; page < 16; ++page)
        for (int i = 0; i < 192; ++i) ASSERT_EQ(machine->lcd.vram[page * 256 + i], 0) << page << " " << i;
    EXPECT_EQ(machine->lcd.vram[192], 0x33);  // the hidden columns are not touched
    EXPECT_EQ(machine->lcd.display_on, 1);
    EXPECT_EQ(machine->lcd.power_save, 0);
    EXPECT_EQ(ram_read(*machine, ram::draw_bank), 0);
}

TEST_F(DisplayStartup, AScriptWithoutAnEndStops) {
    store_script({0x01});  // zeros to the end of the record, then whatever follows in RAM
    for (int i = 0xF940; i < 0xFF80; ++i) device_write(*machine, static_cast<u16>(i), 0xE3);  // no-op command
    init_display(*machine);
    EXPECT_EQ(machine->lcd.display_on, 1);
}

TEST_F(DisplayStartup, AStoredScriptWithoutAnEndStopsAtTheEndOfItsRecord) {
    store_script({0x01});
    // Whatever follows the record in RAM is no script: here, "power save on" commands.
    for (int i = 0xF930; i < 0xFF80; ++i) device_write(*machine, static_cast<u16>(i), 0xA9);
    init_display(*machine);
    EXPECT_EQ(machine->lcd.power_save, 0);
    EXPECT_EQ(machine->lcd.display_on, 1);
}

TEST_F(DisplayStartup, ASkipPairAtTheEndOfTheRecordReachesNothingBeyondIt) {
    std::vector<u8> record(64, 0xE3);  // no-op commands, then a skip pair on the last two bytes
    record[0] = 0x01;
    record[62] = 0xFD;
    for (int i = 0; i < 64; ++i) device_write(*machine, static_cast<u16>(0xF900 + i), record[i]);
    write_redundant_record(*machine, DISPLAY_SCRIPT_RECORD, 0xF900);
    device_write(*machine, 0xF930, 0xA9);  // the byte a skip pair would pass on unexamined
    init_display(*machine);
    EXPECT_EQ(machine->lcd.power_save, 0);
}

}  // namespace
