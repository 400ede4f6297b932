/*
 * Turns a frame of palette indices into a PNG file. Saving finds the folder, makes a name from the
 * local time and looks for a free path; the frame is then enlarged into an RGB buffer, encoded and
 * handed over in one piece. A missing folder, a failed encoding and a failed write all come back
 * as an empty path.
 */
#include "host/window_screenshot.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/file_replace.h"
#include "host/user_folders.h"

namespace {

constexpr int LARGEST_SCALE = 16;

// Two screenshots in the same second get "-2", "-3"… rather than overwriting the first.
std::string unused_path(const std::string& folder, const std::string& name) {
    std::string path = folder + "/" + name;
    // Drops the four characters of ".png", which the name must end in, so that the copy number
    // goes before the extension.
    const std::string stem = name.substr(0, name.size() - 4);
    for (int copy = 2; std::filesystem::exists(path) && copy < 100; ++copy)
        path = folder + "/" + stem + "-" + std::to_string(copy) + ".png";
    return path;
}

}  // namespace

std::string screenshot_file_name(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char name[64];
    std::strftime(name, sizeof name, "stepwalker-%Y-%m-%d-%H%M%S.png", &local);
    return name;
}

bool write_palette_png(const std::string& path, const u8* frame, int scale, const u32* palette) {
    scale = std::clamp(scale, 1, LARGEST_SCALE);
    const int width = FRAME_WIDTH * scale;
    const int height = FRAME_HEIGHT * scale;
    std::vector<u8> pixels(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Dividing by the scale repeats each LCD pixel: at scale 3, x from 3 to 5 reads column
            // 1. The mask keeps the index within four colours.
            const u32 colour = palette[frame[(y / scale) * FRAME_WIDTH + x / scale] & 3];
            u8* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<u8>(colour >> 16);
            pixel[1] = static_cast<u8>(colour >> 8);
            pixel[2] = static_cast<u8>(colour);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng refuses an image whose version field isn't set.
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // Encoded in memory, then written whole: a half-written picture never shows in the folder.
    png_alloc_size_t size = 0;
    // Without a buffer this call only finds the size needed; the second one fills a buffer of that
    // size.
    bool encoded = png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), width * 3, nullptr) != 0;
    std::vector<u8> encoding(size);
    encoded = encoded && png_image_write_to_memory(&image, encoding.data(), &size, 0, pixels.data(), width * 3, nullptr) != 0;
    png_image_free(&image);
    return encoded && replace_file_contents(path, encoding.data(), size);
}

std::string save_window_screenshot(const u8* frame, int scale, const u32* palette) {
    const std::string folder = pictures_folder();
    if (folder.empty()) return "";
    const std::string path = unused_path(folder, screenshot_file_name(std::time(nullptr)));
    return write_palette_png(path, frame, scale, palette) ? path : "";
}
