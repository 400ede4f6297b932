// ui_render's dispatch and its common ending: where the low-level icon goes, and the states
// that draw nothing.
#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "walker_fixture.h"

namespace {

// The fixture's low-level icon: rows 1, 2, 5 and 6 dark in every column.
void use_striped_icon(WalkerFixture& f) {
    // Two bits per pixel make 16 bytes for 8 columns. Equal bytes set both bits, so a dark pixel
    // has level 3, as icon_at expects.
    for (u16 i = 0; i < 16; ++i) f.set_eeprom(static_cast<u16>(0x0660 + i), 0x66);
    f.set_ram(ram::system_flags, 0x02);
    f.set_ram(ram::frame_count, 0);
}

// Compares all 64 pixels, the light rows included, so neither a blank nor a solid area passes as
// the icon.
bool icon_at(const std::array<u8, FRAME_SIZE>& frame, int x) {
    for (int row = 0; row < 8; ++row) {
        u8 level = (0x66 >> row) & 1 ? 3 : 0;
        for (int col = x; col < x + 8; ++col)
            if (frame[row * FRAME_WIDTH + col] != level) return false;
    }
    return true;
}

// Both positions are checked in every case, so an icon at the wrong one fails as well. With x = -1
// both checks must be false; a new position other than 0 or 88 would need a check of its own.
TEST(RenderDispatch, LowLevelIconByState) {
    const struct {
        u8 state;
        bool registered;
        int x;  // -1: not drawn
    } cases[] = {
        {0, true, 0},   {0, false, -1}, {1, true, 88},  {2, true, 0},   {3, true, 0},   {4, true, 0},   {6, true, 0},
        {7, true, 88},  {8, true, 88},  {9, true, 88},  {10, true, 88}, {11, true, 88}, {12, true, 0},  {14, true, 88},
        {14, false, -1}, {13, true, 0}, {15, true, 0},  {16, true, 0},  {17, true, 0},  {22, true, -1}, {23, true, -1},
        {24, true, -1},
    };
    for (const auto& c : cases) {
        WalkerFixture f;
        use_striped_icon(f);
        if (!c.registered) f.set_ram(ram::activity_flags, 0x10);
        f.set_ram(ram::screen_state, c.state);
        if (c.state == 12) write_be16(f.m(), ram::screen_vars + 2, 0xFE00);
        auto frame = f.render();
        EXPECT_EQ(icon_at(frame, 0), c.x == 0) << "state " << int(c.state);
        EXPECT_EQ(icon_at(frame, 88), c.x == 88) << "state " << int(c.state);
    }
}

// The icon is enabled here too, so a blank frame shows that the common ending is skipped along
// with the screen.
TEST(RenderDispatch, StatesWithoutAScreenDrawNothing) {
    for (u8 state : {5, 18, 19, 20, 21}) {
        WalkerFixture f;
        use_striped_icon(f);
        f.set_ram(ram::screen_state, state);
        auto frame = f.render();
        for (u8 level : frame) ASSERT_EQ(level, 0) << "state " << int(state);
    }
}

// Row to is not included: 48 and 64 cover rows 48 to 63.
bool rows_blank(const std::array<u8, FRAME_SIZE>& frame, int from, int to) {
    for (int i = from * FRAME_WIDTH; i < to * FRAME_WIDTH; ++i)
        if (frame[i] != 0) return false;
    return true;
}

TEST(SlotReplaceScreen, SlotWhoseIdIsNotOnTheRouteShowsNoName) {
    for (u8 mode : {0, 1}) {
        WalkerFixture f;
        // Slot 1 of both lists gets the unknown id, so the same setup serves either mode. Entries
        // are 4 bytes long at 0xCEBC and 16 bytes at 0xCE8C.
        f.set_eeprom_be16(0xCEBC + 4, 0x7777);
        f.set_eeprom_be16(0xCE8C + 16, 0x7777);
        f.set_ram(ram::screen_state, 7);
        f.set_ram(ram::screen_step, 1);
        f.set_ram(ram::screen_vars, mode);
        EXPECT_TRUE(rows_blank(f.render(), 48, 64)) << "mode " << int(mode);

        // Filling the slots with a route id must make the same rows non-blank, which proves that
        // the name belongs there and the first check was not empty.
        f.fill_found_slot(1, 2);
        f.fill_caught_slot(1, 2);
        EXPECT_FALSE(rows_blank(f.render(), 48, 64)) << "a route id is named, mode " << int(mode);
    }
}

}  // namespace
