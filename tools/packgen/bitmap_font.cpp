/*
 * Reads glyphs drawn as rows of '.' and '#', then measures text and draws it into a picture with
 * them. parse_glyph fills glyphs_, which the other methods only read, so the glyphs must be parsed
 * before any text that uses them. Measuring and drawing split text with the same function, which
 * keeps the checked width equal to the drawn one. The code after each fail_at relies on it not
 * returning.
 */
#include "tools/packgen/bitmap_font.h"

static bool is_glyph_row(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c != '.' && c != '#') return false;
    }
    return true;
}

std::size_t BitmapFont::parse_glyph(const std::vector<SourceLine>& lines, std::size_t at) {
    const SourceLine& header = lines[at];
    std::vector<std::string> words = split_words(header);
    if (words.size() != 2) fail_at(header, "expected 'glyph C' or 'glyph {name}'");
    std::string key = words[1];
    if (key.size() != 1 && !(key.size() > 2 && key.front() == '{' && key.back() == '}')) {
        fail_at(header, "a glyph is one character or a {name}, not '" + key + "'");
    }
    if (glyphs_.count(key)) fail_at(header, "glyph " + key + " is defined twice");
    Glyph glyph;
    std::size_t i = at + 1;
    // Stops at the first line that isn't a row, such as an empty one, and returns its index so
    // that the caller can go on from there.
    while (i < lines.size() && is_glyph_row(lines[i].text)) {
        if (!glyph.rows.empty() && lines[i].text.size() != glyph.rows.front().size()) {
            fail_at(lines[i], "glyph " + key + ": this row is " + std::to_string(lines[i].text.size()) +
                                  " wide, the first is " + std::to_string(glyph.rows.front().size()));
        }
        glyph.rows.push_back(lines[i].text);
        ++i;
    }
    // This also turns away a glyph with no rows, so front() below has one to read.
    if (glyph.rows.size() != BODY_ROWS && glyph.rows.size() != ROWS) {
        fail_at(header, "glyph " + key + " has " + std::to_string(glyph.rows.size()) + " rows, expected 7 or 9");
    }
    // A 7-row glyph then gets two blank rows at the bottom, because draw reads ROWS rows from
    // every glyph.
    glyph.width = static_cast<int>(glyph.rows.front().size());
    while (glyph.rows.size() < ROWS) glyph.rows.push_back(std::string(glyph.width, '.'));
    glyphs_[key] = glyph;
    return i;
}

std::vector<std::string> BitmapFont::split_glyph_keys(const SourceLine& where, const std::string& text) const {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string key(1, text[i]);
        if (text[i] == '{') {
            std::size_t end = text.find('}', i);
            if (end == std::string::npos) fail_at(where, "'{' without '}' in \"" + text + "\"");
            key = text.substr(i, end - i + 1);
            // Moves to the '}' and the loop steps past it: "A{up}B" gives the keys "A", "{up}" and
            // "B".
            i = end;
        }
        // A space needs no glyph; measure and draw give it SPACE_WIDTH instead.
        if (key != " " && !glyphs_.count(key)) fail_at(where, "the font has no glyph " + key + " (in \"" + text + "\")");
        keys.push_back(key);
    }
    return keys;
}

int BitmapFont::measure(const SourceLine& where, const std::string& text) const {
    int width = 0;
    std::vector<std::string> keys = split_glyph_keys(where, text);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        width += keys[i] == " " ? SPACE_WIDTH : glyphs_.at(keys[i]).width;
        // One pixel separates neighbouring keys, with none after the last: widths 5 and 3 measure
        // 5 + 1 + 3 = 9.
        if (i + 1 < keys.size()) width += 1;
    }
    return width;
}

void BitmapFont::draw(const SourceLine& where, Picture& picture, int frame, int x, int top, const std::string& text,
                      std::uint8_t level) const {
    int width = measure(where, text);
    // Checked before any pixel is set, so text that doesn't fit leaves the picture unchanged. The
    // height needed is ROWS even when the glyphs had 7 rows.
    if (x < 0 || top < 0 || x + width > picture.width || top + ROWS > picture.height) {
        fail_at(where, "\"" + text + "\" is " + std::to_string(width) + " pixels wide at x " + std::to_string(x) +
                           " and does not fit in " + std::to_string(picture.width) + "x" +
                           std::to_string(picture.height));
    }
    for (const std::string& key : split_glyph_keys(where, text)) {
        if (key == " ") {
            x += SPACE_WIDTH + 1;
            continue;
        }
        const Glyph& glyph = glyphs_.at(key);
        for (int row = 0; row < ROWS; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                // Only '#' sets a pixel; '.' leaves what the picture already holds there.
                if (glyph.rows[row][column] == '#') picture.set_level(frame, x + column, top + row, level);
            }
        }
        x += glyph.width + 1;
    }
}
