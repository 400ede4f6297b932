// Decodes our generated ROM (build/PWROM.bin) the way the firmware reads it, through the
// device address rule of a test machine, and checks every area of the asset window map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <string>

#include "device/address_access.h"
#include "firmware/graphics/display_startup.h"
#include "support/test_machine.h"

namespace {

struct RomMap : ::testing::Test {
    std::unique_ptr<Machine> machine = make_test_machine();

    u8 rom(u16 address) const { return device_read(*machine, address); }
    i8 rom_signed(u16 address) const { return static_cast<i8>(rom(address)); }
    bool in_window(u16 address) const { return address >= ROM_WINDOW_START && address <= 0xBFFF; }

    // Level 0–3 of pixel (x, y) of a picture stored at `address`, `width` columns wide.
    int pixel(u16 address, int width, int x, int y) const {
        u16 pair = static_cast<u16>(address + (y / 8) * width * 2 + x * 2);
        int bit = y % 8;
        return ((rom(pair) >> bit) & 1) * 2 + ((rom(static_cast<u16>(pair + 1)) >> bit) & 1);
    }
};

constexpr u16 BASE_PICTURE = 0xBB74;
constexpr u16 PERIOD_TABLE = 0xBB4A;
constexpr u16 REST_CODE = 0x7D;
constexpr int NOTE_CODES = 0x2A;  // codes 0x00–0x29 are notes; later entries are picture bytes

TEST_F(RomMap, ImageIsFortyEightKilobytesAndZeroBelowTheWindow) {
    const std::vector<u8>& image = open_rom_image();
    ASSERT_EQ(image.size(), 49152u);
    for (std::size_t i = 0; i < ROM_WINDOW_START; ++i) ASSERT_EQ(image[i], 0) << "offset " << i;
    EXPECT_EQ(ROM_WINDOW_START + ROM_WINDOW_SIZE, image.size());
}

TEST_F(RomMap, SineTableFollowsTheExactRule) {
    for (int f = 0; f < 48; ++f) {
        long rule = std::lround(2048.0 * std::sin(2.0 * std::numbers::pi * f / 64.0));
        EXPECT_EQ(static_cast<i16>(read_be16(*machine, static_cast<u16>(0xBDD0 + 2 * f))), rule) << "entry " << f;
    }
    // The transform reads the cosine of index f as entry f + 16, from 0xBDF0 + 2f.
    EXPECT_EQ(static_cast<i16>(read_be16(*machine, 0xBDF0)), 2048);
}

TEST_F(RomMap, ThrownBallRisesAndFallsAboveTheGround) {
    // The ball's height at frame n of the six-frame throw is the word at 0xBDD0 + 8n.
    int previous_y = 20;
    for (int n = 0; n <= 6; ++n) {
        int height = static_cast<i16>(read_be16(*machine, static_cast<u16>(0xBDD0 + 8 * n)));
        int y = 20 - height / 128;
        EXPECT_GE(height, 0) << "frame " << n;
        EXPECT_GE(y, 0) << "frame " << n;
        if (n <= 4) {
            EXPECT_LE(y, previous_y) << "rising at frame " << n;
        }
        previous_y = y;
    }
    EXPECT_GT(previous_y, 20 - 2048 / 128) << "falling again after the top";
}

TEST_F(RomMap, NoteCodesClimbAnEqualTemperedScale) {
    // Code 0 is C3; A4 = 440 Hz is code 21. Each period is the whole number of ticks
    // nearest to 32768 / f.
    for (int code = 0; code < NOTE_CODES; ++code) {
        double frequency = 440.0 * std::pow(2.0, (code - 21) / 12.0);
        double ideal = 32768.0 / frequency;
        int period = rom(static_cast<u16>(PERIOD_TABLE + code));
        EXPECT_LE(std::abs(period - ideal), 0.5) << "code " << code;
        if (code > 0) {
            EXPECT_LT(period, rom(static_cast<u16>(PERIOD_TABLE + code - 1))) << "code " << code;
        }
    }
}

TEST_F(RomMap, RestDivisorIsAlsoTheBasePictureByteItSharesAnAddressWith) {
    const u16 rest_entry = PERIOD_TABLE + REST_CODE;
    ASSERT_EQ(rest_entry, 0xBBC7);
    // The melody player divides a rest's length by it: a non-zero divisor, and one that keeps
    // a rest as long as a note of the same duration (a rest counts single ticks).
    EXPECT_EQ(rom(rest_entry), 1);
    // The picture decoder reads the same byte as the low bits of column 9, rows 8–15.
    const int byte_in_picture = rest_entry - BASE_PICTURE;
    EXPECT_EQ(byte_in_picture, 83);
    for (int y = 8; y < 16; ++y) {
        EXPECT_EQ(pixel(BASE_PICTURE, 32, 9, y) & 1, (rom(rest_entry) >> (y - 8)) & 1) << "row " << y;
    }
    // Every note code lies before the picture.
    EXPECT_LT(PERIOD_TABLE + NOTE_CODES - 1, BASE_PICTURE);
}

TEST_F(RomMap, BasePictureLeavesRoomForTheFaceAndTheBlinkingElement) {
    // Overlays are ORed into columns 8–23, rows 11–18; the blinking element into columns
    // 12–19 of rows 28–31. Blank there, the overlays show exactly as drawn.
    for (int y = 11; y <= 18; ++y)
        for (int x = 8; x <= 23; ++x) EXPECT_EQ(pixel(BASE_PICTURE, 32, x, y), 0) << x << "," << y;
    for (int y = 28; y <= 31; ++y)
        for (int x = 12; x <= 19; ++x) EXPECT_EQ(pixel(BASE_PICTURE, 32, x, y), 0) << x << "," << y;
    // Each overlay, the blinking element and the signal mark draw something, and the three
    // faces differ.
    std::set<std::string> faces;
    for (u16 overlay : {u16{0xBC74}, u16{0xBC94}, u16{0xBCB4}}) {
        std::string bytes;
        for (int i = 0; i < 32; ++i) bytes += static_cast<char>(rom(static_cast<u16>(overlay + i)));
        EXPECT_NE(bytes, std::string(32, '\0')) << std::hex << overlay;
        faces.insert(bytes);
    }
    EXPECT_EQ(faces.size(), 3u);
    for (u16 small : {u16{0xBCD4}, u16{0xBCE4}}) {
        int ink = 0;
        for (int i = 0; i < 16; ++i) ink += rom(static_cast<u16>(small + i));
        EXPECT_NE(ink, 0) << std::hex << small;
    }
}

TEST_F(RomMap, FontHasThirtySixDistinctCharacters) {
    std::set<u32> glyphs;
    for (int index = 0; index < 36; ++index) {
        u16 at = static_cast<u16>(0xBCF4 + 3 * index);
        u32 glyph = (rom(at) << 16) | (rom(static_cast<u16>(at + 1)) << 8) | rom(static_cast<u16>(at + 2));
        EXPECT_NE(glyph, 0u) << "character " << index;
        glyphs.insert(glyph);
    }
    EXPECT_EQ(glyphs.size(), 36u);
    EXPECT_LE(0xBCF4 + 3 * 36, 0xBD70) << "the font runs into the mark paths";
}

TEST_F(RomMap, FailureTextEndsBeforeTheSignatureAndUsesTheFont) {
    u16 at = 0xBF93;
    std::string text;
    while (at < 0xBF98 && rom(at) != 0) text += static_cast<char>(rom(at++));
    ASSERT_LT(at, 0xBF98) << "the text runs into the signature";
    EXPECT_FALSE(text.empty());
    for (char c : text) EXPECT_TRUE(c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << c;
}

TEST_F(RomMap, SignatureIsNeitherBlankNorCleared) {
    bool all_zero = true, all_erased = true;
    for (u16 a = 0xBF98; a <= 0xBF9F; ++a) {
        all_zero = all_zero && rom(a) == 0x00;
        all_erased = all_erased && rom(a) == 0xFF;
    }
    EXPECT_FALSE(all_zero);
    EXPECT_FALSE(all_erased);
}

TEST_F(RomMap, StepBeepIsShortRealNotesEndingWithTheEndRecord) {
    // The player looks at the tie bit of the byte before the first record.
    EXPECT_EQ(rom(0xBFA1) & 0x80, 0);
    u16 at = 0xBFA2;
    long ticks_at_tempo_120 = 0;
    int records = 0;
    for (;; at = static_cast<u16>(at + 2), ++records) {
        ASSERT_TRUE(in_window(static_cast<u16>(at + 1))) << "the beep runs off the window";
        u8 duration = rom(at);
        u8 code = rom(static_cast<u16>(at + 1)) & 0x7F;
        if (code == 0x7F) break;
        EXPECT_TRUE(code < NOTE_CODES || code == REST_CODE) << "record " << records << " code " << int(code);
        EXPECT_NE(duration, 0) << "record " << records;
        ticks_at_tempo_120 += duration * 81920L / 120;
    }
    EXPECT_GE(records, 1);
    EXPECT_LE(ticks_at_tempo_120, 32768 / 4) << "a step beep, not a melody";
}

TEST_F(RomMap, EventScriptsEndAndNameTheReservedMessageLines) {
    for (int kind = 1; kind <= 7; ++kind) {
        SCOPED_TRACE("event " + std::to_string(kind));
        u16 record = read_be16(*machine, static_cast<u16>(0xBD84 + 2 * kind));
        u8 home_icon = rom(static_cast<u16>(0xBEAF + kind));
        EXPECT_LE(home_icon, 6);
        for (int count = 0;; ++count, record = static_cast<u16>(record + 4)) {
            ASSERT_LT(count, 8) << "no last record";
            ASSERT_TRUE(in_window(record) && in_window(static_cast<u16>(record + 3))) << std::hex << record;
            u8 flags = rom(record), sound = rom(static_cast<u16>(record + 1));
            u8 first = rom(static_cast<u16>(record + 2)), second = rom(static_cast<u16>(record + 3));
            EXPECT_EQ(flags >> 5, home_icon) << "the message shows the icon the home screen showed";
            EXPECT_LE(sound, 16);
            EXPECT_TRUE((first >= 50 && first <= 65) || first >= 252) << int(first);
            int highest_second = second + ((flags & 0x10) ? 2 : 0);
            EXPECT_GE(second, 50);
            EXPECT_LE(highest_second, 65);
            if (flags & 0x01) break;
        }
    }
}

TEST_F(RomMap, DefaultDisplayScriptEndsOnACompleteCommand) {
    // Blank EEPROM: the display start-up runs the ROM script.
    init_display(*machine);
    EXPECT_EQ(ram_read(*machine, 0xF7A9), rom(0xBEB8)) << "contrast base";
    EXPECT_EQ(machine->lcd.command_length, 0) << "a command left waiting for its argument";
    EXPECT_EQ(machine->lcd.contrast, (rom(0xBEB8) + ((ram_read(*machine, 0xF797) >> 3) & 0x0F)) & 0x3F);
    EXPECT_EQ(machine->lcd.display_on, 1);
    EXPECT_EQ(machine->lcd.start_line, 0);
    u16 end = 0xBEB9;
    while (end < 0xBEF8 && rom(end) != 0xFE) ++end;
    EXPECT_LT(end, 0xBEF8) << "the script's end marker lies in its area";
}

TEST_F(RomMap, EncounterTablesStartAndEndAtRest) {
    const u8 companion_rest = 0x38, creature_rest = 0x08;
    EXPECT_EQ(rom(0xBB11), creature_rest) << "the entrance ends, and the exit starts, at rest";
    for (int n = 0; n <= 3; ++n) EXPECT_LE(rom_signed(static_cast<u16>(0xBB11 - n)), 8) << "exit frame " << n;
    for (u16 attack : {u16{0xBB12}, u16{0xBB24}}) {
        EXPECT_EQ(rom(attack), companion_rest);
        EXPECT_EQ(rom(static_cast<u16>(attack + 1)), creature_rest);
        EXPECT_EQ(rom(static_cast<u16>(attack + 16)), companion_rest) << "frame 8";
        EXPECT_EQ(rom(static_cast<u16>(attack + 17)), creature_rest) << "frame 8";
        for (int n = 0; n <= 8; ++n) {
            EXPECT_LE(rom(static_cast<u16>(attack + 2 * n)) + 32, 96) << "companion on screen, frame " << n;
        }
    }
}

TEST_F(RomMap, MoodRowsAndCatchChancesShareTheirBoundary) {
    for (int mood = 0; mood <= 4; ++mood) {
        u16 row = static_cast<u16>(0xBB37 + 3 * mood);
        EXPECT_LE(rom(row) + rom(static_cast<u16>(row + 1)), 100) << "mood " << mood;
    }
    // Mood row 4 ends at 0xBB45, which is the catch chance for one hit point (0xBB44 + h).
    int previous = 101;
    for (int h = 1; h <= 4; ++h) {
        int chance = rom(static_cast<u16>(0xBB44 + h));
        EXPECT_GT(chance, 0) << h;
        EXPECT_LT(chance, previous) << "a stronger creature is harder to catch";
        previous = chance;
    }
}

TEST_F(RomMap, MenuCostsAndIconRowsShareTheSeventhByte) {
    const u8 costs[6] = {10, 3, 0, 0, 0, 0};
    for (int item = 0; item < 6; ++item) EXPECT_EQ(rom(static_cast<u16>(0xBF0E + item)), costs[item]) << item;
    for (int item = 0; item < 6; ++item) {
        int row = rom(static_cast<u16>(0xBF14 + item));
        EXPECT_GE(row, 8) << "the selection arrow above the icon fits the cell";
        EXPECT_LE(row, 16) << "the icon fits the 32-row cell";
    }
    EXPECT_EQ(rom(0xBF0E + 6), rom(0xBF14));
}

TEST_F(RomMap, SmallAnimationTablesStayOnScreen) {
    for (u16 a = 0xBD70; a <= 0xBD75; ++a) EXPECT_TRUE(rom(a) >= 8 && rom(a) <= 48) << std::hex << a;
    for (u16 a = 0xBD7C; a <= 0xBD80; ++a) EXPECT_TRUE(rom(a) >= 8 && rom(a) <= 48) << std::hex << a;
    for (int step = 0; step <= 2; ++step) {
        EXPECT_LE(rom(static_cast<u16>(0xBD76 + 2 * step)) + 8, 96);
        EXPECT_LE(rom(static_cast<u16>(0xBD77 + 2 * step)) + 8, 64);
    }
    for (u16 a = 0xBE70; a <= 0xBE74; ++a) EXPECT_LE(rom(a), 7);
    for (u16 a = 0xBD82; a <= 0xBD85; ++a) EXPECT_LE(std::abs(rom_signed(a)), 7);
    for (int stage = 0; stage < 4; ++stage) {
        EXPECT_GT(rom(static_cast<u16>(0xBF1A + stage)), 0);
        EXPECT_LE(rom(static_cast<u16>(0xBF21 + stage)), 2) << "picture 3 is the hit";
        int x = rom(static_cast<u16>(0xBF25 + stage));
        EXPECT_GE(x, 8) << "room for the arrow left of patch " << stage;
        EXPECT_LE(x + 32, 96);
    }
}

}  // namespace
