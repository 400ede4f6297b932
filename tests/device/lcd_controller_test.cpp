/*
 * Feeds command and data bytes to an LCD controller that starts zeroed, then checks its registers,
 * its display memory and the picture composed from them. Commands arrive a byte at a time, and a
 * two-byte command stays pending until its argument comes. Data bytes go to the current page and
 * column, and compose_frame turns the memory into levels 0–3, one byte per pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "device/lcd_controller.h"

namespace {

struct Lcd : ::testing::Test {
    LcdController lcd{};
    // 0xEE is not a level, so a pixel that compose_frame leaves unwritten fails the checks.
    std::vector<u8> frame = std::vector<u8>(FRAME_SIZE, 0xEE);

    void commands(std::initializer_list<u8> bytes) {
        for (u8 byte : bytes) lcd_command(lcd, byte);
    }
    u8 level(int x, int y) const { return frame[y * FRAME_WIDTH + x]; }
};

TEST_F(Lcd, TwoByteCommandsWaitForTheirArgument) {
    commands({0x81, 0x7F});
    // Only the low six bits of the argument are kept: 0x7F becomes 0x3F.
    EXPECT_EQ(lcd.contrast, 0x3F);
    commands({0x40});
    EXPECT_EQ(lcd.start_line, 0);
    EXPECT_EQ(lcd.command_length, 1);
    commands({0x20});  // an argument, although 0x20 would be a command of its own
    EXPECT_EQ(lcd.start_line, 0x20);
    EXPECT_EQ(lcd.command_length, 0);
}

TEST_F(Lcd, CommandLengths) {
    struct Case {
        u8 first, length;
    } cases[] = {{0x40, 2}, {0x4F, 2}, {0x50, 1}, {0x60, 2}, {0x63, 2}, {0x64, 1}, {0x81, 2}, {0x80, 1},
                 {0x88, 2}, {0x8F, 2}, {0xE8, 2}, {0xE9, 2}, {0xEA, 1}, {0xAF, 1}, {0x00, 1}};
    // The table covers the edges of the two-byte ranges: 0x40–0x4F, 0x60–0x63 and 0x88–0x8F take
    // an argument, while neighbours such as 0x50, 0x64 and 0x80 do not.
    for (const Case& c : cases) EXPECT_EQ(lcd_command_length(c.first), c.length) << int(c.first);
}

TEST_F(Lcd, ColumnCommandsSelectAPixelColumn) {
    commands({0x10 | 5, 0x03});
    // The two commands give the high and low halves of pixel column 0x53. Each pixel column takes
    // two bytes, so the byte column is 2 × 0x53 = 0xA6.
    EXPECT_EQ(lcd.column, 0xA6);
    lcd_data(lcd, 0x11);
    lcd_data(lcd, 0x22);
    EXPECT_EQ(lcd.vram[0xA6], 0x11);
    EXPECT_EQ(lcd.vram[0xA7], 0x22);
}

// After 256 bytes the column is back at 0 but the page has not moved on, so the pages before and
// after stay empty.
TEST_F(Lcd, DataFillsAPageAndWrapsTheColumn) {
    commands({0xB3, 0x10, 0x00});
    for (int i = 0; i < 256; ++i) lcd_data(lcd, static_cast<u8>(i));
    EXPECT_EQ(lcd.column, 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lcd.vram[3 * 256 + i], i);
    EXPECT_EQ(lcd.vram[2 * 256 + 255], 0);
    EXPECT_EQ(lcd.vram[4 * 256], 0);
}

// The low four bits of the page register choose among 16 pages: 17 (0x11) lands on page 1, 0xFF on
// 15 and 0x30 on 0.
TEST_F(Lcd, DataStaysInDisplayMemoryWhateverThePageRegisterHolds) {
    struct Case {
        u8 page;
        int lands_on_page;
    };
    for (Case c : {Case{17, 1}, Case{0xFF, 15}, Case{0x30, 0}}) {
        Machine machine{};
        machine.lcd.page = c.page;
        machine.lcd.column = 5;
        lcd_data(machine.lcd, 0x5A);
        EXPECT_EQ(machine.lcd.vram[c.lands_on_page * 256 + 5], 0x5A) << int(c.page);
        EXPECT_EQ(machine.now, 0u) << "nothing written past display memory";
    }
}

TEST_F(Lcd, DataDoesNotDisturbAnUnfinishedCommand) {
    commands({0x81});
    lcd_data(lcd, 0x55);
    // Without the pending 0x81 this byte would be a column command; here it must still arrive as
    // the contrast.
    commands({0x10});
    EXPECT_EQ(lcd.contrast, 0x10);
    EXPECT_EQ(lcd.vram[0], 0x55);
}

TEST_F(Lcd, ResetKeepsDisplayAndMemory) {
    lcd.vram[100] = 9;
    // Each register is moved off its reset value before 0xE2, the second 0x40 being the start
    // line's argument, so the values below come from the reset.
    commands({0xAF, 0xB5, 0x81, 0x01, 0x40, 0x40, 0xA9, 0xE2});
    EXPECT_EQ(lcd.display_on, 1);
    EXPECT_EQ(lcd.power_save, 0);
    EXPECT_EQ(lcd.page, 0);
    EXPECT_EQ(lcd.start_line, 0);
    EXPECT_EQ(lcd.contrast, 0x20);
    EXPECT_EQ(lcd.vram[100], 9);
}

// In each pair of bytes the first holds the high bit of the level and the second the low bit; bit
// 0 is the top of the page's eight rows.
TEST_F(Lcd, ComposeShowsLevelsFromTheTwoBytesOfAColumn) {
    commands({0xAF});
    for (int x = 0; x < 96; ++x) {
        lcd.vram[2 * x] = 0xFF;  // high bits only: level 2
        lcd.vram[2 * x + 1] = 0x00;
    }
    lcd.vram[256 + 2 * 5 + 1] = 0x01;  // page 1, column 5, top row: level 1
    compose_frame(lcd, frame.data());
    for (int y = 0; y < 8; ++y) EXPECT_EQ(level(40, y), 2);
    EXPECT_EQ(level(40, 8), 0);
    EXPECT_EQ(level(5, 8), 1);
}

TEST_F(Lcd, ComposeFollowsTheStartLine) {
    commands({0xAF});
    lcd.vram[8 * 256] = 0x01;           // line 64 (bank 1, top row), column 0: level 2
    lcd.vram[12 * 256 + 1] = 0x10;      // line 100, column 0: level 1
    commands({0x40, 64});
    compose_frame(lcd, frame.data());
    EXPECT_EQ(level(0, 0), 2);
    EXPECT_EQ(level(0, 36), 1);
    commands({0x40, 100});
    compose_frame(lcd, frame.data());
    EXPECT_EQ(level(0, 0), 1);
    for (int y = 28; y < 64; ++y) EXPECT_EQ(level(0, y), 0);
}

TEST_F(Lcd, DisplayOffOrPowerSaveShowsNothing) {
    for (u8& byte : lcd.vram) byte = 0xFF;
    compose_frame(lcd, frame.data());  // display never switched on
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), FRAME_SIZE);
    commands({0xAF, 0xA9});
    compose_frame(lcd, frame.data());
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), FRAME_SIZE);
    // Leaving power save brings the full picture back without writing any data, so the memory was
    // kept while the panel was dark.
    commands({0xE1});
    compose_frame(lcd, frame.data());
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 3), FRAME_SIZE);
}

// 0xA7 shows every level inverted, the rows past display memory too; 0xA6 and the reset
// 0xE2 bring the normal levels back; a panel that is off stays dark either way.
TEST_F(Lcd, ReverseInvertsTheShownLevels) {
    commands({0xAF});
    for (int x = 0; x < 96; ++x) {
        lcd.vram[2 * x] = static_cast<u8>(x & 2 ? 0xFF : 0x00);  // columns of levels 0, 1, 2, 3
        lcd.vram[2 * x + 1] = static_cast<u8>(x & 1 ? 0xFF : 0x00);
    }
    commands({0x40, 100});  // rows 28–63 lie past display memory
    std::vector<u8> normal(FRAME_SIZE);
    compose_frame(lcd, normal.data());
    struct Step {
        std::initializer_list<u8> bytes;
        bool inverted;
    } steps[] = {{{0xA7}, true}, {{0xA6}, false}, {{0xA7}, true}, {{0xE2, 0x40, 100}, false}};
    for (const Step& step : steps) {
        commands(step.bytes);
        compose_frame(lcd, frame.data());
        for (int i = 0; i < FRAME_SIZE; ++i)
            ASSERT_EQ(frame[i], step.inverted ? 3 - normal[i] : normal[i]) << "pixel " << i << " after " << int(*step.bytes.begin());
    }
    commands({0xA7, 0xA9});
    compose_frame(lcd, frame.data());
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), FRAME_SIZE) << "power save: dark";
}

}  // namespace
