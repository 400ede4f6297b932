/*
 * Parses the built-in font text once, on the first call: glyph blocks go to parse_glyph, which
 * returns the next line to read, and other lines are skipped.
 */
#include "tools/inspect/pack_font.h"

#include <string>

const BitmapFont& pack_font() {
    static const BitmapFont font = [] {
        BitmapFont parsed;
        std::vector<SourceLine> lines = source_lines_from_text("font.txt", pack_font_source());
        for (std::size_t i = 0; i < lines.size();) {
            std::vector<std::string> words = split_words(lines[i]);
            i = (!words.empty() && words[0] == "glyph") ? parsed.parse_glyph(lines, i) : i + 1;
        }
        return parsed;
    }();
    return font;
}
