// The home screen's companion movement and holdings row.
#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "walker_fixture.h"

namespace {

// Renders the home screen redraw by redraw and checks how the companion moves and which icons the
// holdings row shows. The movement tests read x and the flags back after each redraw: bit 0 says
// walking has started, bit 1 that the small sprite is shown, bit 2 that it moves right. The
// holdings tests look for ink in 8×8 cells of the frame, so they prove that an icon is there, not
// which one.
struct Position {
    u8 x;
    u8 flags;
};

Position render_once(WalkerFixture& f) {
    f.render();
    return {f.var(0), f.var(1)};
}

void set_moving(WalkerFixture& f, bool moving) {
    u8 flags = f.ram(ram::system_flags);
    f.set_ram(ram::system_flags, moving ? flags | 0x80 : flags & 0x7F);
}

TEST(HomeCompanion, SlidesOutWalksBetween32And64AndComesBackWhenTheWalkerStops) {
    WalkerFixture f;
    f.set_ram(ram::frame_count, 0);
    set_moving(f, true);

    Position p = render_once(f);
    EXPECT_EQ(p.x, 32);
    EXPECT_EQ(p.flags, 0x05) << "walking started, moving right";
    for (int k = 2; k <= 17; ++k) {
        // The large picture slides 4 pixels a redraw, from 32 up to 32 + 4 × 16 = 96 at k = 17.
        p = render_once(f);
        EXPECT_EQ(p.x, 32 + 4 * (k - 1)) << k;
    }
    EXPECT_EQ(p.flags, 0x03) << "the small sprite enters from the right, moving left";

    // The small sprite moves every fourth redraw and turns at 32 and at 64.
    int moves = 0, redraws = 0, turns_at_32 = 0, turns_at_64 = 0;
    u8 last_x = p.x;
    // The limit keeps a sprite that never turns from looping forever; the turn counts below then
    // fail. From 96 to 32 and on to 64 takes 24 moves, about 96 redraws.
    while (turns_at_64 == 0 && redraws < 200) {
        u8 frame = f.ram(ram::frame_count);
        Position q = render_once(f);
        ++redraws;
        if ((frame & 3) != 0) {
            EXPECT_EQ(q.x, last_x) << "moves only when frame_count & 3 = 0";
        } else {
            ++moves;
            EXPECT_EQ(q.x < last_x ? last_x - q.x : q.x - last_x, 4);
        }
        EXPECT_GE(q.x, 32);
        if ((q.flags & 4) && !(p.flags & 4)) {
            ++turns_at_32;
            EXPECT_EQ(q.x, 32);
        }
        if (!(q.flags & 4) && (p.flags & 4)) {
            ++turns_at_64;
            EXPECT_EQ(q.x, 64);
        }
        last_x = q.x;
        p = q;
    }
    EXPECT_EQ(turns_at_32, 1);
    EXPECT_EQ(turns_at_64, 1);

    // The walker stops: at the next step the sprite leaves and the large picture slides in.
    set_moving(f, false);
    while ((f.ram(ram::frame_count) & 3) != 0) render_once(f);
    p = render_once(f);
    EXPECT_EQ(p.x, 104);
    EXPECT_EQ(p.flags & 0x06, 0);
    // From 104 to 32 is 72 pixels, at 4 a redraw 18 redraws.
    for (int k = 1; k <= 18; ++k) p = render_once(f);
    EXPECT_EQ(p.x, 32);
    p = render_once(f);
    EXPECT_EQ(p.x, 32) << "it stays at 32";
}

TEST(HomeCompanion, NoCompanionLeavesThePositionAlone) {
    WalkerFixture f;
    f.set_ram(ram::activity_flags, 0x10 | ACTIVITY_REGISTERED);
    set_moving(f, true);
    Position p = render_once(f);
    EXPECT_EQ(p.x, 32);
    EXPECT_EQ(p.flags, 0);
}

// Row 48–63 of the frame: which 8×8 cells show something.
bool cell_drawn(const std::array<u8, FRAME_SIZE>& frame, int x, int y) {
    // The cell's top row is left out, so ink there alone does not count as an icon.
    for (int row = y + 1; row < y + 8; ++row)
        for (int col = x; col < x + 8; ++col)
            if (frame[row * FRAME_WIDTH + col] != 0) return true;
    return false;
}

// Row 48: special creature, special gift, four event icons; row 56: three caught, three
// found, the letter.
TEST(HomeHoldings, AllFlagsAndSlotsShowEveryIcon) {
    WalkerFixture f;
    for (u16 a = 0x0460; a < 0x04F8; ++a) f.set_eeprom(a, 0x7E);  // every icon a filled box
    for (u16 i = 0; i < 320; ++i) f.set_eeprom(static_cast<u16>(0x0280 + i), 0x3C);
    f.set_eeprom(0xB800, 0x7F);
    f.set_eeprom(0xBD46, 0x12);  // a special gift is stored
    for (int k = 0; k < 3; ++k) {
        f.fill_caught_slot(k, k);
        f.fill_found_slot(k, k);
    }
    f.set_ram(ram::activity_flags, 0x10 | ACTIVITY_REGISTERED);
    write_be32(f.m(), ram::today_steps, 7);
    auto frame = f.render();
    int icons = 0;
    for (int y : {48, 56})
        for (int x = 0; x < 56; x += 8) icons += cell_drawn(frame, x, y);
    // Six icons in the upper row and seven in the lower; 14 cells are scanned, so one upper cell
    // stays blank.
    EXPECT_EQ(icons, 13);
    EXPECT_TRUE(cell_drawn(frame, 88, 48)) << "the step count at the right";
    EXPECT_FALSE(cell_drawn(frame, 72, 48));
}

TEST(HomeHoldings, EmptyWalkerShowsOnlyTheSteps) {
    WalkerFixture f;
    // The icons get ink here too, or one drawn by mistake could go unseen.
    for (u16 a = 0x0460; a < 0x04F8; ++a) f.set_eeprom(a, 0x7E);
    f.set_ram(ram::activity_flags, 0x10 | ACTIVITY_REGISTERED);
    auto frame = f.render();
    for (int y : {48, 56})
        for (int x = 0; x < 56; x += 8) EXPECT_FALSE(cell_drawn(frame, x, y)) << x << "," << y;
}

}  // namespace
