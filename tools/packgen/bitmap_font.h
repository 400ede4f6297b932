// The pack's own small proportional font for message lines, names, titles and labels.
// Glyphs are 7 rows from the cap top to the baseline, plus 2 rows for descenders; a text is
// drawn glyph after glyph with one blank column between them. "{name}" in a text is a named
// glyph (a heart, a note, a button dot, ...).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/packgen/picture.h"
#include "tools/packgen/source_text.h"

struct Glyph {
    int width = 0;
    std::vector<std::string> rows;  // 9 rows of width characters, '#' is ink
};

class BitmapFont {
public:
    static constexpr int BODY_ROWS = 7;  // cap top to baseline
    static constexpr int ROWS = 9;       // with descenders
    static constexpr int SPACE_WIDTH = 3;

    // "glyph C" or "glyph {name}" followed by 7 or 9 rows of '.' and '#'.
    // Returns the index of the first line after the glyph.
    std::size_t parse_glyph(const std::vector<SourceLine>& lines, std::size_t at);

    int measure(const SourceLine& where, const std::string& text) const;
    // Draws with the cap top at row `top`; pixels outside the picture are an error of the caller.
    void draw(const SourceLine& where, Picture& picture, int frame, int x, int top, const std::string& text,
              std::uint8_t level) const;

    bool empty() const { return glyphs_.empty(); }

private:
    std::vector<std::string> split_glyph_keys(const SourceLine& where, const std::string& text) const;
    std::map<std::string, Glyph> glyphs_;
};
