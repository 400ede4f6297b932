// The thrown ball combined into the creature's picture: the ball's mask cuts the creature
// away and the ball shows in front; nothing outside the picture is ever written, wherever the
// ball starts (left of the picture too) and however high it flies.
#include <gtest/gtest.h>

#include <cstring>

#include "device/address_access.h"
#include "firmware/ui/encounter.h"
#include "support/test_machine.h"

namespace {

constexpr u16 PICTURE = 0xF8F0;  // 32×24: three strips of 64 bytes
constexpr u16 BALL = 0xFBF0;
constexpr u16 BALL_MASK = 0xFC08;

class BallThrow : public ::testing::Test {
protected:
    std::unique_ptr<Machine> machine = make_test_machine();
    Machine& m = *machine;

    void SetUp() override {
        // Around the picture: a fence of 0x5A; the picture: all level 3 (0xFF).
        for (u16 a = PICTURE - 64; a < PICTURE + 192 + 64; ++a) device_write(m, a, 0x5A);
        for (u16 a = PICTURE; a < PICTURE + 192; ++a) device_write(m, a, 0xFF);
        // Ball: both bytes 0x3C in every column (a level-3 band on rows 2–5); mask: 0xC3
        // keeps the creature above and below the band.
        for (int j = 0; j < 8; ++j) {
            device_write(m, static_cast<u16>(BALL + 2 * j), 0x3C);
            device_write(m, static_cast<u16>(BALL + 2 * j + 1), 0x3C);
            device_write(m, static_cast<u16>(BALL_MASK + j), 0xC3);
        }
    }

    u8 at(u16 address) const { return ram_read(m, address); }
    u8 picture(int strip, int column, int k) const {
        return at(static_cast<u16>(PICTURE + 64 * strip + 2 * column + k));
    }
};

TEST_F(BallThrow, OnAStripBoundaryTheBallReplacesTheMaskedRows) {
    combine_ball_with_creature(m, 10, 8, 8);  // picture column 2, strip 1, no shift
    for (int column = 0; column < 32; ++column) {
        bool covered = column >= 2 && column < 10;
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(picture(0, column, k), 0xFF);
            EXPECT_EQ(picture(1, column, k), covered ? (0xFF & 0xC3) | 0x3C : 0xFF) << column;
            EXPECT_EQ(picture(2, column, k), 0xFF);
        }
    }
}

TEST_F(BallThrow, AShiftedBallSpansTwoStrips) {
    combine_ball_with_creature(m, 8, 4, 8);  // column 0, rows 4–11
    // Strip 0: rows 0–3 kept ((0xC3 << 4) | 0x0F = 0x3F), ball rows 2–3 land on rows 6–7.
    EXPECT_EQ(picture(0, 0, 0), (0xFF & 0x3F) | 0xC0);
    // Strip 1: (0xFF << 4) | (0xC3 >> 4) = 0xFC, ball rows 4–5 on rows 0–1.
    EXPECT_EQ(picture(1, 0, 1), (0xFF & 0xFC) | 0x03);
    EXPECT_EQ(picture(0, 8, 0), 0xFF);
}

TEST_F(BallThrow, OnlyColumnsInsideThePictureAreCombined) {
    combine_ball_with_creature(m, 8 + 28, 0, 8);  // four columns overlap
    for (int column = 24; column < 32; ++column) {
        EXPECT_EQ(picture(0, column, 1), column >= 28 ? (0xFF & 0xC3) | 0x3C : 0xFF) << column;
    }
    EXPECT_EQ(picture(1, 0, 0), 0xFF) << "no column spills into the next strip";
}

TEST_F(BallThrow, ABallStartingLeftOfThePictureOverlapsWithItsRightColumnsOnly) {
    combine_ball_with_creature(m, 5, 0, 8);  // ball columns 3–7 over picture columns 0–4
    for (int column = 0; column < 32; ++column) {
        EXPECT_EQ(picture(0, column, 0), column < 5 ? (0xFF & 0xC3) | 0x3C : 0xFF) << column;
    }
}

TEST_F(BallThrow, NoPositionWritesOutsideThePicture) {
    const u8 creature_positions[] = {0, 8, 20, 60, 0xE0, 0xFC};
    for (u8 cx : creature_positions) {
        for (int bx = 0; bx < 256; ++bx) {
            for (int by = 0; by < 256; by += 3) {
                combine_ball_with_creature(m, static_cast<u8>(bx), static_cast<u8>(by), cx);
            }
        }
        for (u16 a = PICTURE - 64; a < PICTURE; ++a) ASSERT_EQ(at(a), 0x5A) << std::hex << a;
        for (u16 a = PICTURE + 192; a < PICTURE + 256; ++a) ASSERT_EQ(at(a), 0x5A) << std::hex << a;
    }
}

}  // namespace
