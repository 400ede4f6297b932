// The walker's name pictures drawn from text in the content pack's own font, for names a user
// types (the owner's name that My Card shows). The font is the pack's font.txt: "glyph C" or
// "glyph {name}" followed by 7 rows (9 with descenders) of '.' and '#'.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "device/machine.h"

struct PackFont {
    struct Glyph {
        int width = 0;
        std::vector<std::string> rows;  // up to 9 rows of width characters, '#' is ink
    };
    std::map<char, Glyph> glyphs;  // the single characters; named glyphs aren't typed
};

// Reads the glyphs of a font.txt text; false with a one-line reason when none could be read.
bool parse_pack_font(const std::string& text, PackFont& font, std::string& error);

// An 80×16 name picture (320 bytes in the device's image format), as the pack draws its own
// names: capitals on rows 4–10 from column 2, darkest level, one blank column between
// glyphs, a space three columns wide. A character the font lacks is drawn as a space, and
// what runs past the right edge is cut off.
std::vector<u8> name_picture(const PackFont& font, const std::string& name);
