/*
 * Converts pictures between one level per pixel and the walker's packed two bits per pixel.
 * Encoding and decoding walk frames, strips, columns and rows in the same nesting, which is what
 * makes one undo the other, so a change to either loop nest needs its twin in the other.
 */
#include "tools/packgen/picture.h"

Picture blank_picture(std::string name, int width, int height, int frames) {
    Picture picture;
    picture.name = std::move(name);
    picture.width = width;
    picture.height = height;
    picture.frames = frames;
    // The accessors index this vector without a bounds check, so it must have its full size before
    // a pixel is read or set.
    picture.levels.assign(static_cast<std::size_t>(width) * height * frames, 0);
    return picture;
}

std::vector<std::uint8_t> encode_picture(const Picture& picture) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(picture.width) * picture.height / 4 * picture.frames);
    for (int frame = 0; frame < picture.frames; ++frame) {
        // Only whole strips are written: a height of 12 would encode rows 0–7 and drop the rest.
        for (int strip = 0; strip < picture.height / 8; ++strip) {
            for (int x = 0; x < picture.width; ++x) {
                std::uint8_t high = 0;
                std::uint8_t low = 0;
                for (int row = 0; row < 8; ++row) {
                    std::uint8_t level = picture.level(frame, x, strip * 8 + row);
                    // A level 2 pixel on row 3 sets 0x08 in high and nothing in low.
                    if (level & 2) high |= static_cast<std::uint8_t>(1u << row);
                    if (level & 1) low |= static_cast<std::uint8_t>(1u << row);
                }
                bytes.push_back(high);
                bytes.push_back(low);
            }
        }
    }
    return bytes;
}

// The caller must supply width × height / 4 × frames bytes, as no length is passed to check
// against.
Picture decode_picture(const std::uint8_t* bytes, int width, int height, int frames) {
    Picture picture = blank_picture("", width, height, frames);
    std::size_t i = 0;
    for (int frame = 0; frame < frames; ++frame) {
        for (int strip = 0; strip < height / 8; ++strip) {
            for (int x = 0; x < width; ++x, i += 2) {
                for (int row = 0; row < 8; ++row) {
                    int level = ((bytes[i] >> row) & 1) * 2 + ((bytes[i + 1] >> row) & 1);
                    picture.set_level(frame, x, strip * 8 + row, static_cast<std::uint8_t>(level));
                }
            }
        }
    }
    return picture;
}

int level_of_char(char c) {
    for (int level = 0; level < 4; ++level) {
        if (LEVEL_CHARS[level] == c) return level;
    }
    return -1;
}
