// Pixel art as text: one text row per pixel row, one character per pixel, '.' '+' 'o' '#'
// for the grey levels 0 (lightest) to 3 (darkest). Turned into the walker's image format:
// strips of 8 rows, column pairs, the high bit of each level in the first byte of a pair.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/romgen/asset_text.h"

// A picture of exactly width × height pixels (height a multiple of 8): width × height / 4 bytes.
std::vector<std::uint8_t> load_picture(const AssetSection& section, int width, int height);

// The 3-column font of the ROM for "0"–"9" then "A"–"Z": 3 bytes per character, one byte per
// column, bit n = row n. Written as groups: a line "chars XYZ…" and then 8 rows in which the
// characters' 3-pixel cells stand side by side, separated by one blank column (a space).
std::vector<std::uint8_t> load_font(const AssetSection& section);

// The characters the font holds, in font order.
extern const char FONT_CHARACTERS[];
