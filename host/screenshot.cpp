/*
 * Writes a frame as a grey picture, with the path's ending choosing between PNG and PGM. Both
 * formats take their pixels from grey_pixels, so they show the same greys.
 */
#include "host/screenshot.h"

#include <png.h>

#include <cstdio>
#include <cstring>


namespace {

std::vector<u8> grey_pixels(const u8* frame) {
    std::vector<u8> pixels(FRAME_SIZE);
    // Levels 0, 1, 2, 3 become 255, 170, 85, 0; the mask keeps other bits out.
    for (int i = 0; i < FRAME_SIZE; ++i) pixels[i] = static_cast<u8>(255 - 85 * (frame[i] & 3));
    return pixels;
}

// Case counts: a path ending in ".PNG" gets a PGM.
bool ends_with(const std::string& text, const char* suffix) {
    std::size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

bool write_png(const std::string& path, const u8* frame) {
    std::vector<u8> pixels = grey_pixels(frame);
    png_image image;
    // libpng wants the structure zeroed before its version is set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = FRAME_WIDTH;
    image.height = FRAME_HEIGHT;
    image.format = PNG_FORMAT_GRAY;
    bool written = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), FRAME_WIDTH, nullptr) != 0;
    png_image_free(&image);
    return written;
}

bool write_pgm(const std::string& path, const u8* frame) {
    std::vector<u8> bytes = pgm_image(frame);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and closing can fail too, as buffered bytes may
    // reach the disk only then.
    return std::fclose(file) == 0 && written;
}

}  // namespace

std::vector<u8> pgm_image(const u8* frame) {
    char header[32];
    int header_length = std::snprintf(header, sizeof header, "P5 %d %d 255\n", FRAME_WIDTH, FRAME_HEIGHT);
    // The header's closing zero is left out, since the pixels must follow the newline directly: 13
    // bytes, then 96 × 64.
    std::vector<u8> bytes(header, header + header_length);
    std::vector<u8> pixels = grey_pixels(frame);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

bool write_screenshot(const std::string& path, const u8* frame) {
    return ends_with(path, ".png") ? write_png(path, frame) : write_pgm(path, frame);
}
