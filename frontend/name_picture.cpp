/*
 * Reads a text font into glyph bitmaps and draws a typed name with them as a packed two-bit image.
 * parse_pack_font has to fill the PackFont first; name_picture then paints the glyphs left to
 * right on a grid of levels, and encode packs that grid into bytes. Nothing is shared between
 * calls except the font the caller holds.
 */
#include "frontend/name_picture.h"

#include <sstream>

namespace {

constexpr int WIDTH = 80, HEIGHT = 16;
constexpr int TEXT_LEFT = 2, TEXT_TOP = 4;
constexpr int SPACE_WIDTH = 3;
// Nine rows from TEXT_TOP reach row 12, inside the 16-row grid; name_picture indexes rows without
// a check and relies on this limit.
constexpr std::size_t MOST_ROWS = 9;
constexpr u8 INK = 3;

bool is_glyph_row(const std::string& line) {
    return !line.empty() && line.find_first_not_of(".#") == std::string::npos;
}

std::string without_comment(const std::string& line) {
    // Without a ';', find gives npos and substr keeps the whole line. The trimming below also
    // removes the '\r' of a CRLF file, which would otherwise stop is_glyph_row from matching.
    std::string text = line.substr(0, line.find(';'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t')) text.pop_back();
    return text;
}

// The picture in the device's format: strips of 8 rows, a (high bits, low bits) byte pair per
// column, bit 0 the strip's top row.
std::vector<u8> encode(const std::vector<std::vector<u8>>& levels) {
    std::vector<u8> bytes;
    bytes.reserve(WIDTH * HEIGHT / 4);
    for (int strip = 0; strip < HEIGHT / 8; ++strip) {
        for (int x = 0; x < WIDTH; ++x) {
            u8 high = 0, low = 0;
            for (int row = 0; row < 8; ++row) {
                const u8 level = levels[static_cast<std::size_t>(strip * 8 + row)][static_cast<std::size_t>(x)];
                // The level's two bits go to separate bytes: a level of 2 on row 12 lands in strip
                // 1 as bit 4 of high (0x10) and leaves low alone.
                if (level & 2) high = static_cast<u8>(high | (1u << row));
                if (level & 1) low = static_cast<u8>(low | (1u << row));
            }
            bytes.push_back(high);
            bytes.push_back(low);
        }
    }
    return bytes;
}

}  // namespace

bool parse_pack_font(const std::string& text, PackFont& font, std::string& error) {
    font.glyphs.clear();
    std::istringstream lines(text);
    std::string line;
    PackFont::Glyph* current = nullptr;
    while (std::getline(lines, line)) {
        line = without_comment(line);
        if (line.rfind("glyph ", 0) == 0) {
            const std::string key = line.substr(6);
            current = key.size() == 1 ? &font.glyphs[key[0]] : nullptr;  // named glyphs aren't typed
            // A repeated key starts afresh, so the last definition wins instead of adding rows to
            // the earlier one.
            if (current != nullptr) *current = PackFont::Glyph{};
        } else if (current != nullptr && is_glyph_row(line) && current->rows.size() < MOST_ROWS) {
            if (current->rows.empty()) current->width = static_cast<int>(line.size());
            // The first row fixes the width. A row of another length is dropped but the glyph
            // stays open, so each stored row can be indexed up to width.
            if (static_cast<int>(line.size()) == current->width) current->rows.push_back(line);
        } else {
            // A blank or foreign line, or a tenth row, closes the glyph; rows after it are ignored
            // until the next "glyph " line.
            current = nullptr;
        }
    }
    if (font.glyphs.empty()) {
        error = "the content pack's font.txt holds no glyphs";
        return false;
    }
    return true;
}

std::vector<u8> name_picture(const PackFont& font, const std::string& name) {
    std::vector<std::vector<u8>> levels(HEIGHT, std::vector<u8>(WIDTH, 0));
    int x = TEXT_LEFT;
    for (char c : name) {
        auto found = font.glyphs.find(c);
        if (c == ' ' || found == font.glyphs.end()) {
            x += SPACE_WIDTH + 1;
            continue;
        }
        const PackFont::Glyph& glyph = found->second;
        // Clipping is per pixel, so a glyph across the right edge keeps its left part. x goes on
        // growing past WIDTH harmlessly.
        for (std::size_t row = 0; row < glyph.rows.size(); ++row)
            for (int column = 0; column < glyph.width; ++column)
                if (glyph.rows[row][static_cast<std::size_t>(column)] == '#' && x + column < WIDTH)
                    levels[TEXT_TOP + row][static_cast<std::size_t>(x + column)] = INK;
        x += glyph.width + 1;
    }
    return encode(levels);
}
