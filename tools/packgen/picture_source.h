// Pictures and texts in the pack's sources: rows of level characters after a "picture" line,
// and texts drawn with the pack's font, as every source file writes them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/packgen/bitmap_font.h"
#include "tools/packgen/picture.h"
#include "tools/packgen/source_text.h"

// Where texts sit in a 16-row picture: the cap top, so that capitals fill rows 4–10 and
// descenders rows 11–12, clear of the border lines the screens add at rows 0 and 15.
constexpr int TEXT_TOP = 4;
constexpr int TEXT_LEFT = 4;

// "picture NAME WxH [frames N] [scale S]" at `at`, its rows and the "write X Y "text"" lines
// after them. Returns the index of the first line after the picture.
std::size_t parse_picture_source(const std::vector<SourceLine>& lines, std::size_t at, const BitmapFont& font,
                                 Picture& picture);

// Rows of level characters from line i on for every frame of `picture`, each character drawn
// scale × scale pixels. Returns the index of the line after the last row.
std::size_t read_picture_rows(const std::vector<SourceLine>& lines, std::size_t i, Picture& picture, int scale);

// A text on a blank picture width × 16, starting at column x, cap top on row TEXT_TOP.
Picture text_picture(const BitmapFont& font, const SourceLine& where, const std::string& name, int width, int x,
                     const std::string& text);
