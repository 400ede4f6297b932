#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "support/test_machine.h"

namespace {

// Counts display bytes written by remembering which vram bytes changed from a marker value.
struct ImageBlits : ::testing::Test {
    std::unique_ptr<Machine> machine = make_test_machine();
    static constexpr u8 MARK = 0xEE;  // a value no test image uses

    void SetUp() override {
        for (u8& byte : machine->lcd.vram) byte = MARK;
    }
    u8 vram(int page, int byte) const { return machine->lcd.vram[page * 256 + byte]; }
    int changed_in_page(int page) const {
        int count = 0;
        for (int i = 0; i < 256; ++i) count += vram(page, i) != MARK;
        return count;
    }
    // An image in RAM, bytes given strip by strip.
    void put_ram(u16 address, const std::vector<u8>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) device_write(*machine, static_cast<u16>(address + i), bytes[i]);
    }
};

TEST_F(ImageBlits, AlignedImageWritesWholeStrips) {
    std::vector<u8> image(32);
    for (int i = 0; i < 32; ++i) image[i] = static_cast<u8>(i + 1);
    put_ram(0xF900, image);
    draw_image(*machine, 10, 0, 0xF900, 8, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(vram(0, 20 + i), i + 1);
        EXPECT_EQ(vram(1, 20 + i), i + 17);
    }
    EXPECT_EQ(changed_in_page(0) + changed_in_page(1), 32);
    EXPECT_EQ(machine->lcd.page, 1);
    EXPECT_EQ(machine->lcd.column, 2 * 10 + 16);
}

TEST_F(ImageBlits, ImageHalfwayDownAPageSpillsIntoTheNext) {
    put_ram(0xF900, {0xFF, 0x0F});  // one column: level 2 everywhere, plus low bits in rows 0–3
    draw_image(*machine, 0, 4, 0xF900, 1, 8);
    EXPECT_EQ(vram(0, 0), 0xF0);  // rows 0–3 of the page at level 0, the strip below
    EXPECT_EQ(vram(0, 1), 0xF0);
    EXPECT_EQ(vram(1, 0), 0x0F);  // the strip's rows 4–7 in rows 0–3
    EXPECT_EQ(vram(1, 1), 0x00);
    EXPECT_EQ(changed_in_page(0) + changed_in_page(1) + changed_in_page(2), 4);
}

// Rows below a bank go on into the pages after it; only pages past display memory (16
// pages) are dropped. Their page command would be another command, and the bytes would
// land on the page selected last, here the bank's bottom page.
TEST_F(ImageBlits, RowsBelowTheBankAreClippedOnlyAtTheEndOfDisplayMemory) {
    put_ram(0xF900, {0xFF, 0xFF});  // one column at level 3
    const struct {
        u8 bank;
        int bytes_changed;
    } cases[] = {{0, 4}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bank " << int(c.bank));
        SetUp();
        device_write(*machine, ram::draw_bank, c.bank);
        draw_image(*machine, 0, 60, 0xF900, 1, 8);
        int bottom = 8 * c.bank + 7;
        EXPECT_EQ(vram(bottom, 0), 0xF0);  // rows 4-7: the column's rows 0-3
        EXPECT_EQ(vram(bottom, 1), 0xF0);
        if (c.bank == 0) {
            EXPECT_EQ(vram(8, 0), 0x0F);  // its rows 4-7 on the next page
        }
        int changed = 0;
        for (int page = 0; page < 16; ++page) changed += changed_in_page(page);
        EXPECT_EQ(changed, c.bytes_changed);
    }
}

TEST_F(ImageBlits, MiddlePagesJoinTwoStrips) {
    put_ram(0xF900, {0x80, 0x00, 0x01, 0x00});  // two strips, one column: bottom row of strip 0, top of strip 1
    draw_image(*machine, 0, 3, 0xF900, 1, 16);
    EXPECT_EQ(vram(0, 0), 0x00);                 // 0x80 << 3 falls off the first page
    EXPECT_EQ(vram(1, 0), static_cast<u8>(0x04 | 0x08));  // row 10 from strip 0, row 11 from strip 1
    EXPECT_EQ(vram(2, 0), 0x00);
}

TEST_F(ImageBlits, SourcesOutsideRamAndWindowDrawDarkest) {
    draw_image(*machine, 0, 8, 0xC000, 2, 8);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vram(1, i), 0xFF);
}

TEST_F(ImageBlits, DrawsFromTheRomWindow) {
    draw_image(*machine, 0, 0, 0xBAC6, 1, 8);
    EXPECT_EQ(vram(0, 0), open_rom_window()[0]);
    EXPECT_EQ(vram(0, 1), open_rom_window()[1]);
}

TEST_F(ImageBlits, DrawingGoesToTheHiddenBankAndFlipShowsIt) {
    device_write(*machine, ram::draw_bank, 1);
    put_ram(0xF900, {0x01, 0x01});
    draw_image(*machine, 0, 0, 0xF900, 1, 8);
    EXPECT_EQ(vram(8, 0), 0x01);
    flip_display_bank(*machine);
    EXPECT_EQ(machine->lcd.start_line, 64);
    EXPECT_EQ(ram_read(*machine, ram::draw_bank), 0);
    flip_display_bank(*machine);
    EXPECT_EQ(machine->lcd.start_line, 0);
    EXPECT_EQ(ram_read(*machine, ram::draw_bank), 1);
}

TEST_F(ImageBlits, SpriteClippedAtTheLeftEdge) {
    std::vector<u8> sprite(192);
    for (int i = 0; i < 192; ++i) sprite[i] = static_cast<u8>(i);
    put_ram(0xFA00, sprite);
    draw_sprite(*machine, -8, 0, 0xFA00);
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(changed_in_page(page), 48) << page;  // 24 columns
        EXPECT_EQ(vram(page, 0), static_cast<u8>(page * 64 + 16));  // column 8 of the image
        EXPECT_EQ(vram(page, 47), static_cast<u8>(page * 64 + 63));
        EXPECT_EQ(vram(page, 48), MARK);
    }
    EXPECT_EQ(changed_in_page(3), 0);
}

TEST_F(ImageBlits, SpriteStopsAtTheBottomOfTheScreen) {
    std::vector<u8> sprite(192, 0xFF);
    put_ram(0xFA00, sprite);
    draw_sprite(*machine, 0, 44, 0xFA00);
    EXPECT_EQ(changed_in_page(4), 0);
    EXPECT_EQ(changed_in_page(5), 64);
    EXPECT_EQ(changed_in_page(7), 64);
    EXPECT_EQ(changed_in_page(8), 0);
    EXPECT_EQ(vram(5, 0), 0xF0);  // rows 4–7 of page 5
    EXPECT_EQ(vram(7, 0), 0xFF);  // a middle page: rows of two strips
}

TEST_F(ImageBlits, BandAndClear) {
    fill_page_band(*machine, 2, 0x00);
    EXPECT_EQ(vram(2, 0), 0xFF);
    EXPECT_EQ(vram(2, 1), 0xFF);
    EXPECT_EQ(vram(2, 2), 0x00);
    EXPECT_EQ(vram(2, 189), 0x00);
    EXPECT_EQ(vram(2, 190), 0xFF);
    EXPECT_EQ(vram(2, 191), 0xFF);
    EXPECT_EQ(vram(2, 192), MARK);
    clear_bank_page(*machine, 2);
    for (int i = 0; i < 192; ++i) ASSERT_EQ(vram(2, i), 0);
    EXPECT_EQ(vram(2, 192), MARK);
}

TEST_F(ImageBlits, ComposeOrsAcrossTwoCanvasStrips) {
    const u16 canvas = 0xFA30;
    device_write(*machine, canvas + 2, 0x01);  // an existing bit stays
    put_ram(0xF900, {0xFF, 0x81});
    compose_image(*machine, 1, 8, 0xF900, 1, 3, canvas);
    EXPECT_EQ(ram_read(*machine, canvas + 2), 0xF9);  // 0xFF << 3 | 0x01
    EXPECT_EQ(ram_read(*machine, canvas + 3), 0x08);  // 0x81 << 3
    EXPECT_EQ(ram_read(*machine, canvas + 32 + 2), 0x07);
    EXPECT_EQ(ram_read(*machine, canvas + 32 + 3), 0x04);
}

TEST_F(ImageBlits, BorderLines) {
    const u16 buffer = 0xF900;
    put_ram(buffer, std::vector<u8>(16, 0));  // 4 columns × 16 rows
    frame_buffer_border(*machine, 4, buffer, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ram_read(*machine, static_cast<u16>(buffer + i)), 0);
    frame_buffer_border(*machine, 4, buffer, 13);  // top, left, right
    EXPECT_EQ(ram_read(*machine, buffer + 0), 0xFF);       // left column, strip 0
    EXPECT_EQ(ram_read(*machine, buffer + 8 + 1), 0xFF);   // left column, strip 1
    EXPECT_EQ(ram_read(*machine, buffer + 2), 0x01);       // top line
    EXPECT_EQ(ram_read(*machine, buffer + 6), 0xFF);       // right column
    EXPECT_EQ(ram_read(*machine, buffer + 8 + 2), 0x00);   // no bottom line
    frame_buffer_border(*machine, 4, buffer, 2);
    EXPECT_EQ(ram_read(*machine, buffer + 8 + 2), 0x80);
}

TEST_F(ImageBlits, MirrorSwapsColumnsInEachStrip) {
    std::vector<u8> sprite(192);
    for (int i = 0; i < 192; ++i) sprite[i] = static_cast<u8>(i);
    put_ram(0xFA00, sprite);
    mirror_sprite(*machine, 0xFA00);
    for (int strip = 0; strip < 3; ++strip) {
        for (int column = 0; column < 32; ++column) {
            for (int k = 0; k < 2; ++k) {
                u16 at = static_cast<u16>(0xFA00 + 64 * strip + 2 * column + k);
                ASSERT_EQ(ram_read(*machine, at), 64 * strip + 2 * (31 - column) + k) << strip << " " << column;
            }
        }
    }
}

}  // namespace
