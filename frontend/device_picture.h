// The walker's pictures read back into grey levels, for front ends that draw the pictures a
// peer sends (route pictures, walking frames, name pictures) outside the walker's screen.
// The device's format: strips of 8 rows, for each column a byte pair (high bits of the
// levels, then low bits), bit 0 the strip's top row.
#pragma once

#include <cstddef>
#include <vector>

#include "device/machine.h"

// The bytes one frame of width × height takes (height a multiple of 8).
constexpr std::size_t device_picture_bytes(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / 4;
}

// Levels 0 (lightest) to 3 (darkest), row by row, of the frame starting at `bytes`; all 0 when
// `count` holds fewer bytes than the frame needs.
std::vector<u8> picture_levels(const u8* bytes, std::size_t count, int width, int height);
