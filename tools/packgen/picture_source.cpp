/*
 * Turns "picture" blocks and single texts into Picture objects. A block is parsed in a fixed
 * order: the header fixes size, frames and scale, the rows then fill every frame, and the "write"
 * lines go on top, so text covers the drawn pixels. Each step hands on the index of the next
 * unread line, which is how the caller finds the following block. Errors throw through fail_at
 * with the line at fault.
 */
#include "tools/packgen/picture_source.h"

#include <algorithm>

namespace {

// The empty case needs its own test because all_of is true for an empty range.
bool is_picture_row(const std::string& text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return level_of_char(c) >= 0; });
}

}  // namespace

// The line before i is taken as the picture's header, so i must be at least 1. It is used to
// report a picture that ends too early, where no single row is to blame.
std::size_t read_picture_rows(const std::vector<SourceLine>& lines, std::size_t i, Picture& picture, int scale) {
    const SourceLine& header = lines[i - 1];
    int row_width = picture.width / scale;
    // Counts source rows, not pixel rows: 2 frames of height 16 at scale 2 need 2 × 16 / 2 = 16
    // rows.
    int rows_needed = picture.frames * picture.height / scale;
    int rows = 0;
    // Stops as soon as the count is reached, so a surplus row is left unread for the caller.
    for (; i < lines.size() && rows < rows_needed; ++i) {
        const SourceLine& line = lines[i];
        if (is_blank(line)) continue;
        if (!is_picture_row(line.text)) {
            fail_at(line, picture.name + ": expected a row of . + o # (row " + std::to_string(rows + 1) + " of " +
                              std::to_string(rows_needed) + ")");
        }
        if (static_cast<int>(line.text.size()) != row_width) {
            fail_at(line, picture.name + ": this row is " + std::to_string(line.text.size()) +
                              " characters wide, the picture needs " + std::to_string(row_width));
        }
        // Frames follow each other with no separator, so the running count alone places a row:
        // with 8 source rows per frame, row 9 is frame 1, y 1.
        int frame = rows / (picture.height / scale);
        int y = rows % (picture.height / scale);
        for (int x = 0; x < row_width; ++x) {
            auto level = static_cast<std::uint8_t>(level_of_char(line.text[x]));
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) picture.set_level(frame, x * scale + dx, y * scale + dy, level);
            }
        }
        ++rows;
    }
    if (rows < rows_needed) {
        fail_at(header, picture.name + " has " + std::to_string(rows) + " rows, it needs " + std::to_string(rows_needed));
    }
    return i;
}

std::size_t parse_picture_source(const std::vector<SourceLine>& lines, std::size_t at, const BitmapFont& font,
                                 Picture& picture) {
    const SourceLine& header = lines[at];
    std::vector<std::string> words = split_words(header);
    if (words.size() < 3) fail_at(header, "expected 'picture NAME WxH [frames N] [scale S]'");
    int width = 0, height = 0, frames = 1, scale = 1;
    parse_size(header, words[2], width, height);
    if (height % 8 != 0) fail_at(header, "a picture's height must be a multiple of 8");
    // Options come as name and value pairs in either order; when one is repeated, the last value
    // stands.
    for (std::size_t w = 3; w < words.size(); w += 2) {
        if (w + 1 >= words.size()) fail_at(header, "'" + words[w] + "' needs a number");
        if (words[w] == "frames") {
            frames = static_cast<int>(parse_number(header, words[w + 1], 1, 16));
        } else if (words[w] == "scale") {
            scale = static_cast<int>(parse_number(header, words[w + 1], 1, 8));
        } else {
            fail_at(header, "unknown picture option '" + words[w] + "' (frames, scale)");
        }
    }
    // read_picture_rows divides both sizes by the scale; a remainder would be truncated and leave
    // pixels at the edge undrawn.
    if (width % scale != 0 || height % scale != 0) fail_at(header, "the size must be a multiple of the scale");
    // Replaces the whole Picture, so file and line have to be set after it.
    picture = blank_picture(words[1], width, height, frames);
    picture.file = header.file;
    picture.line = header.number;
    std::size_t i = read_picture_rows(lines, at + 1, picture, scale);
    // Texts written over the picture: "write X Y "text"", on every frame.
    for (; i < lines.size(); ++i) {
        std::vector<std::string> write = split_words(lines[i]);
        if (write.empty()) continue;
        // The first other non-blank line ends the picture, and its index is returned so the caller
        // can parse it.
        if (write[0] != "write") break;
        if (write.size() != 4) fail_at(lines[i], "expected 'write X Y \"text\"'");
        // The range check covers only the text's starting point, not how far it extends.
        int x = static_cast<int>(parse_number(lines[i], write[1], 0, width - 1));
        int y = static_cast<int>(parse_number(lines[i], write[2], 0, height - 1));
        for (int frame = 0; frame < frames; ++frame) font.draw(lines[i], picture, frame, x, y, unquote(lines[i], write[3]), 3);
    }
    return i;
}

Picture text_picture(const BitmapFont& font, const SourceLine& where, const std::string& name, int width, int x,
                     const std::string& text) {
    Picture picture = blank_picture(name, width, 16);
    picture.file = where.file;
    picture.line = where.number;
    font.draw(where, picture, 0, x, TEXT_TOP, text, 3);
    return picture;
}
