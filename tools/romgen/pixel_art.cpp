/*
 * Converts drawings made of text characters into the bit layouts of the ROM, pictures with two
 * bits per pixel and the font with one. Both loaders take a section already split into trimmed
 * lines, check its shape before reading the pixels, and set bits in a buffer that starts out zero.
 * A wrong size, character or separator ends the run through fail_at at the row concerned.
 * load_font also insists that each of FONT_CHARACTERS is drawn exactly once.
 */
#include "tools/romgen/pixel_art.h"

#include <cstring>

// The position here is the index into the font bytes: 'A' is character 10 and owns bytes 30 to 32.
// The extern declaration in the header is what makes this const array visible to other source
// files.
const char FONT_CHARACTERS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace {

constexpr int FONT_ROWS = 8;
constexpr int FONT_WIDTH = 3;

int pixel_level(const AssetSection& section, const AssetLine& row, char c) {
    switch (c) {
        case '.': return 0;
        case '+': return 1;
        case 'o': return 2;
        case '#': return 3;
        default:
            fail_at(section.file, row.number,
                    std::string("'") + c + "' is not a pixel level (use . + o # for levels 0 to 3)");
    }
}

}  // namespace

std::vector<std::uint8_t> load_picture(const AssetSection& section, int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (static_cast<int>(section.lines.size()) != height) {
        int line = section.lines.empty() ? section.line : section.lines.back().number;
        fail_at(section.file, line,
                "[" + section.name + "] is a " + size + " picture: expected " + std::to_string(height) +
                    " rows, found " + std::to_string(section.lines.size()));
    }
    // Two bits per pixel make width * height / 4 bytes. The height must be a multiple of 8, or the
    // last strip would not fit.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width * height / 4), 0);
    for (int y = 0; y < height; ++y) {
        const AssetLine& row = section.lines[y];
        if (static_cast<int>(row.text.size()) != width) {
            fail_at(section.file, row.number,
                    "row " + std::to_string(y) + " of [" + section.name + "] has " + std::to_string(row.text.size()) +
                        " pixels, expected " + std::to_string(width));
        }
        for (int x = 0; x < width; ++x) {
            int level = pixel_level(section, row, row.text[x]);
            // In a picture 8 wide, pixel x = 3, y = 10 lies in strip 1: its pair starts at 1 * 8 *
            // 2 + 3 * 2 = 22 and its bit is 1 << 2 = 0x04. An 'o' (level 2) sets that bit in byte
            // 22 and leaves byte 23 alone.
            std::size_t pair = static_cast<std::size_t>((y / 8) * width * 2 + x * 2);
            std::uint8_t bit = static_cast<std::uint8_t>(1u << (y % 8));
            if (level & 2) image[pair] |= bit;
            if (level & 1) image[pair + 1] |= bit;
        }
    }
    return image;
}

std::vector<std::uint8_t> load_font(const AssetSection& section) {
    const std::size_t count = std::strlen(FONT_CHARACTERS);
    std::vector<std::uint8_t> font(count * FONT_WIDTH, 0);
    // Holds the header line where a character was drawn; 0 can mean "not yet" because line numbers
    // start at 1.
    std::vector<int> defined_at(count, 0);
    std::size_t i = 0;
    const auto& lines = section.lines;
    while (i < lines.size()) {
        const AssetLine& header = lines[i];
        if (header.text.rfind("chars ", 0) != 0) {
            fail_at(section.file, header.number, "expected a line \"chars …\" naming the characters drawn below it");
        }
        std::string chars = header.text.substr(6);
        // The last of the 8 rows is lines[i + 8], so that index has to exist.
        if (i + FONT_ROWS >= lines.size()) {
            fail_at(section.file, header.number, "a \"chars\" line needs 8 pixel rows after it");
        }
        std::vector<std::size_t> indices;
        for (char c : chars) {
            // strchr would also find the terminating zero, so '\0' is ruled out first.
            const char* found = c == '\0' ? nullptr : std::strchr(FONT_CHARACTERS, c);
            if (found == nullptr) {
                fail_at(section.file, header.number, std::string("'") + c + "' is not a font character (0-9, A-Z)");
            }
            std::size_t index = static_cast<std::size_t>(found - FONT_CHARACTERS);
            if (defined_at[index] != 0) {
                fail_at(section.file, header.number,
                        std::string("'") + c + "' is drawn twice (also at line " + std::to_string(defined_at[index]) +
                            ")");
            }
            defined_at[index] = header.number;
            indices.push_back(index);
        }
        // Three characters take 3 * 4 - 1 = 11 columns, as no blank follows the last cell.
        const std::size_t row_length = chars.size() * (FONT_WIDTH + 1) - 1;
        for (int y = 0; y < FONT_ROWS; ++y) {
            const AssetLine& row = lines[i + 1 + y];
            if (row.text.size() != row_length) {
                fail_at(section.file, row.number,
                        "font row " + std::to_string(y) + " should be " + std::to_string(row_length) +
                            " characters: " + std::to_string(chars.size()) + " cells of 3 pixels, one space apart");
            }
            for (std::size_t k = 0; k < chars.size(); ++k) {
                for (int x = 0; x < FONT_WIDTH; ++x) {
                    char c = row.text[k * (FONT_WIDTH + 1) + x];
                    if (c != '.' && c != '#') {
                        fail_at(section.file, row.number,
                                std::string("'") + c + "' in the font: font pixels are '.' or '#'");
                    }
                    // For 'B' (index 11), a '#' in column 1 of row 5 sets bit 0x20 of byte 11 * 3
                    // + 1 = 34.
                    if (c == '#') font[indices[k] * FONT_WIDTH + x] |= static_cast<std::uint8_t>(1u << y);
                }
                if (k + 1 < chars.size() && row.text[k * (FONT_WIDTH + 1) + FONT_WIDTH] != ' ') {
                    fail_at(section.file, row.number, "font cells are separated by one space");
                }
            }
        }
        i += 1 + FONT_ROWS;
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (defined_at[k] == 0) {
            fail_at(section.file, section.line, std::string("the font has no '") + FONT_CHARACTERS[k] + "'");
        }
    }
    return font;
}
