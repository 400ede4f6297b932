/*
 * Unpacks the two-bit pixels of one frame into a byte per pixel, moving from strip order to row
 * order.
 */
#include "frontend/device_picture.h"

std::vector<u8> picture_levels(const u8* bytes, std::size_t count, int width, int height) {
    std::vector<u8> levels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    if (width <= 0 || height <= 0 || height % 8 != 0 || count < device_picture_bytes(width, height)) return levels;
    std::size_t at = 0;
    for (int strip = 0; strip < height / 8; ++strip) {
        for (int x = 0; x < width; ++x, at += 2) {
            for (int row = 0; row < 8; ++row) {
                // A high bit of 1 with a low bit of 0 gives level 2. In a 32-wide frame, strip 1,
                // row 2, column 5 lands at 10 * 32 + 5 = 325.
                const int level = ((bytes[at] >> row) & 1) * 2 + ((bytes[at + 1] >> row) & 1);
                levels[static_cast<std::size_t>((strip * 8 + row) * width + x)] = static_cast<u8>(level);
            }
        }
    }
    return levels;
}
