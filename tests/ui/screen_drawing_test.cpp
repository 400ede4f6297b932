// The shared drawing operations, checked in the display memory of the drawing bank.
#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/ui/screen_drawing.h"
#include "walker_fixture.h"

namespace {

// Byte b (0 high, 1 low) of pixel column x on page p of the drawing bank.
u8 bank_byte(WalkerFixture& f, u8 page, u8 x, int b = 0) {
    // A bank is 8 pages of 256 bytes, with two bytes per pixel column. Bank 1, page 2, column 4,
    // low byte gives 10 * 256 + 8 + 1 = 2569.
    int bank_page = f.ram(ram::draw_bank) * 8 + page;
    return f.m().lcd.vram[bank_page * 256 + 2 * x + b];
}

// Fixture digits: every byte of digit d is d + 1, so the display shows which digit went where.
void write_digits(WalkerFixture& f) {
    // A digit is 8 columns by 16 rows at 2 bits a pixel, so 32 bytes. Adding 1 keeps a drawn 0
    // apart from a cleared column.
    for (u16 d = 0; d < 10; ++d)
        for (u16 i = 0; i < 32; ++i) f.set_eeprom(static_cast<u16>(0x0280 + 32 * d + i), static_cast<u8>(d + 1));
}

void clear_bank(WalkerFixture& f) {
    for (u8 page = 0; page < 8; ++page) clear_bank_page(f.m(), page);
}

// Digit shown in the 8 columns from x on rows y..y+15 (y a multiple of 8), or -1 for blank.
int digit_at(WalkerFixture& f, u8 x, u8 y) {
    // Reads the lower of the digit's two pages, because the optional line changes bit 0 of the
    // upper one.
    u8 byte = bank_byte(f, static_cast<u8>(y / 8 + 1), x);
    return byte == 0 ? -1 : byte - 1;
}

TEST(DrawNumber, ZeroIsOneDigit) {
    WalkerFixture f;
    write_digits(f);
    clear_bank(f);
    // The x argument is the left column of the last digit, so a lone 0 stands at 40 and column 32
    // stays blank.
    draw_number(f.m(), 40, 16, 0, false);
    EXPECT_EQ(digit_at(f, 40, 16), 0);
    EXPECT_EQ(digit_at(f, 32, 16), -1);
}

TEST(DrawNumber, RightAlignedWithoutPadding) {
    WalkerFixture f;
    write_digits(f);
    clear_bank(f);
    draw_number(f.m(), 88, 48, 99'999, false);
    for (u8 x = 56; x <= 88; x = static_cast<u8>(x + 8)) EXPECT_EQ(digit_at(f, x, 48), 9) << int(x);
    EXPECT_EQ(digit_at(f, 48, 48), -1);

    clear_bank(f);
    // Seven digits ending at 88 start at 88 - 6 * 8 = 40. Zeros inside the number must be drawn,
    // although leading ones are not.
    draw_number(f.m(), 88, 48, 1'020'304, false);
    const int expected[] = {1, 0, 2, 0, 3, 0, 4};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(digit_at(f, static_cast<u8>(40 + 8 * i), 48), expected[i]);
}

TEST(DrawNumber, LineSetsTheTopRowOfEveryDigit) {
    WalkerFixture f;
    write_digits(f);
    clear_bank(f);
    draw_number(f.m(), 8, 0, 42, true);
    EXPECT_EQ(bank_byte(f, 0, 8), 3 | 1);  // digit 2 is 0x03: bit 0 already set
    EXPECT_EQ(bank_byte(f, 0, 0), 5 | 1);  // digit 4 is 0x05
    EXPECT_EQ(bank_byte(f, 1, 0), 5) << "the bottom strip keeps its bytes";
}

TEST(DrawMessage, MoreArrowBlinksWithFrameCountBitOne) {
    WalkerFixture f;
    // A message picture is 96 by 16 pixels at 2 bits, or 384 bytes, so message 3 starts at 0x29B0.
    // Keeping it blank leaves column 90 to the arrow.
    for (u16 i = 0; i < 384; ++i) f.set_eeprom(static_cast<u16>(0x2530 + 384 * 3 + i), 0x00);
    for (u16 i = 0; i < 16; ++i) f.set_eeprom(static_cast<u16>(0x0638 + i), 0x3C);
    for (u16 i = 0; i < 8; ++i) f.set_eeprom(static_cast<u16>(0x0648 + i), 0x00);
    for (u8 frame : {0, 1, 2, 3}) {
        clear_bank(f);
        f.set_ram(ram::frame_count, frame);
        draw_message(f.m(), 48, 3, 0, true);
        EXPECT_EQ(bank_byte(f, 7, 90), (frame & 2) ? 0x3C : 0x00) << int(frame);
    }
    clear_bank(f);
    // Frame count 2 shows the arrow in the loop above, so the blank column here is due to the last
    // argument.
    f.set_ram(ram::frame_count, 2);
    draw_message(f.m(), 48, 3, 0, false);
    EXPECT_EQ(bank_byte(f, 7, 90), 0) << "no arrow asked for";
}

TEST(DrawMessage, BorderFlagsFrameTheLine) {
    WalkerFixture f;
    for (u16 i = 0; i < 384; ++i) f.set_eeprom(static_cast<u16>(0x2530 + i), 0x00);
    clear_bank(f);
    // The value 15 sets all four low flag bits. Bit 0 of page 4 is row 32 and bit 7 of page 5 is
    // row 47, the first and last rows of the message.
    draw_message(f.m(), 32, 0, 15, false);
    EXPECT_EQ(bank_byte(f, 4, 40), 0x01);
    EXPECT_EQ(bank_byte(f, 5, 40), 0x80);
    EXPECT_EQ(bank_byte(f, 4, 0), 0xFF);
    EXPECT_EQ(bank_byte(f, 5, 95), 0xFF);
}

TEST(DrawItemName, UnknownIdDrawsNothingButUsesItsRam) {
    WalkerFixture f;
    clear_bank(f);
    // The lookup loads the route's ten 2-byte item ids at this address and moves the end on by 20
    // bytes, to 0xFB14, even when no id matches.
    write_be16(f.m(), ram::transfer_end, 0xFB00);
    draw_item_name(f.m(), 0x7777);
    EXPECT_EQ(read_be16(f.m(), ram::transfer_end), 0xFB14);
    EXPECT_EQ(read_be16(f.m(), 0xFB00), ROUTE_ITEM_ID_BASE);
    for (u8 x = 0; x < 96; ++x) EXPECT_EQ(bank_byte(f, 6, x), 0);
}

TEST(DrawItemName, KnownIdDrawsItsNameFramed) {
    WalkerFixture f;
    for (u16 i = 0; i < 384; ++i) f.set_eeprom(static_cast<u16>(0xA8BE + 384 * 4 + i), 0x18);
    clear_bank(f);
    draw_item_name(f.m(), ROUTE_ITEM_ID_BASE + 4);
    EXPECT_EQ(bank_byte(f, 6, 40), 0x19);
    EXPECT_EQ(bank_byte(f, 7, 40), 0x98);
}

TEST(DrawHexChar, DigitsLettersAndSpace) {
    WalkerFixture f;
    // A glyph is three column bytes and the letters follow the ten digits, so 'A' is glyph 10, at
    // 0xBCF4 + 30.
    f.set_rom(0xBCF4 + 3 * 10, 0x7E);  // 'A'
    f.set_rom(0xBCF4 + 3 * 10 + 1, 0x09);
    f.set_rom(0xBCF4 + 3 * 10 + 2, 0x7E);
    clear_bank(f);
    select_bank_position(f.m(), 4, 2);
    draw_hex_char(f.m(), 'A');
    draw_hex_char(f.m(), ' ');
    EXPECT_EQ(bank_byte(f, 2, 4, 0), 0x7E);
    EXPECT_EQ(bank_byte(f, 2, 4, 1), 0x7E);
    EXPECT_EQ(bank_byte(f, 2, 5, 0), 0x09);
    EXPECT_EQ(bank_byte(f, 2, 7, 0), 0x00) << "a blank column closes each character";
    // The display's column counter counts bytes, two per pixel column, so two characters from
    // column 4 end at byte 24.
    EXPECT_EQ(f.m().lcd.column, 2 * (4 + 8)) << "four columns each";
}

TEST(DrawDropIcon, ShiftsDownAndEmptiesBeyondSeven) {
    WalkerFixture f;
    for (u16 i = 0; i < 16; ++i) f.set_eeprom(static_cast<u16>(0x2470 + i), 0xFF);
    // A positive shift moves the byte right, so 3 turns 0xFF into 0x1F and 8 leaves nothing. A
    // negative shift draws the icon unshifted.
    const struct {
        i8 shift;
        u8 byte;
    } cases[] = {{-3, 0xFF}, {0, 0xFF}, {3, 0x1F}, {7, 0x01}, {8, 0x00}};
    for (const auto& c : cases) {
        clear_bank(f);
        draw_drop_icon(f.m(), 16, c.shift);
        EXPECT_EQ(bank_byte(f, 0, 16), c.byte) << int(c.shift);
    }
}

TEST(DrawWattsLine, BoxedNumberAndSymbolOnRows32To47) {
    WalkerFixture f;
    write_digits(f);
    clear_bank(f);
    draw_watts_line(f.m(), 10);
    EXPECT_EQ(bank_byte(f, 4, 50), 0x01) << "line at row 32";
    EXPECT_EQ(bank_byte(f, 5, 0), 0xFF);
    EXPECT_EQ(bank_byte(f, 5, 95), 0xFF);
    EXPECT_EQ(digit_at(f, 10, 32), 0);
    EXPECT_EQ(digit_at(f, 2, 32), 1);
}

TEST(LowLevelIcon, BlinksOnlyWhileTheLevelIsLow) {
    WalkerFixture f;
    for (u16 i = 0; i < 16; ++i) f.set_eeprom(static_cast<u16>(0x0660 + i), 0x66);
    // The first case uses a frame that shows the icon when the level is low, so only the flag can
    // hide it. Frames 3 and 4 lie on either side of the blink's change.
    const struct {
        bool low;
        u8 frame;
        bool shown;
    } cases[] = {{false, 0, false}, {true, 0, true}, {true, 3, true}, {true, 4, false}};
    for (const auto& c : cases) {
        clear_bank(f);
        f.set_ram(ram::system_flags, c.low ? 0x02 : 0x00);
        f.set_ram(ram::frame_count, c.frame);
        draw_low_level_icon(f.m(), 88);
        EXPECT_EQ(bank_byte(f, 0, 88), c.shown ? 0x66 : 0x00);
    }
}

}  // namespace
