// Pictures of the pack: frames of w × h pixels with levels 0 (lightest) to 3 (darkest), and
// their encoding into the walker's image format (h/8 strips of w column pairs; in a pair the
// first byte holds the high bit of each pixel's level, bit n is row n of the strip).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    std::string name;
    int width = 0;   // of one frame
    int height = 0;  // of one frame, a multiple of 8
    int frames = 1;
    std::vector<std::uint8_t> levels;  // frame after frame, each row by row
    std::string file;  // where it was defined, for messages
    int line = 0;

    std::uint8_t level(int frame, int x, int y) const {
        return levels[(static_cast<std::size_t>(frame) * height + y) * width + x];
    }
    void set_level(int frame, int x, int y, std::uint8_t value) {
        levels[(static_cast<std::size_t>(frame) * height + y) * width + x] = value;
    }
};

Picture blank_picture(std::string name, int width, int height, int frames = 1);

// All frames one after another in the walker's image format: width × height / 4 bytes each.
std::vector<std::uint8_t> encode_picture(const Picture& picture);

// The inverse, used by tests and the contact sheet of a finished image.
Picture decode_picture(const std::uint8_t* bytes, int width, int height, int frames = 1);

// Level characters of the sources, lightest to darkest.
constexpr char LEVEL_CHARS[4] = {'.', '+', 'o', '#'};
int level_of_char(char c);  // -1 when c is not a level character
