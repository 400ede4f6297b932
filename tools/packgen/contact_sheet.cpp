#include "tools/packgen/contact_sheet.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// The four display levels as a greyish-green LCD shows them, lightest first.
constexpr Rgb LEVEL_COLOURS[4] = {{0xDC, 0xE4, 0xCC}, {0xA4, 0xB0, 0x94}, {0x5C, 0x68, 0x54}, {0x1C, 0x24, 0x1C}};
constexpr Rgb SHEET_BACKGROUND = {0xFF, 0xFF, 0xFF};
constexpr Rgb FRAME_LINE = {0xC0, 0x60, 0x60};
constexpr Rgb LABEL_INK = {0x20, 0x20, 0x40};
constexpr int SHEET_WIDTH = 1100;
constexpr int GAP = 10;

struct Sheet {
    int width = SHEET_WIDTH;
    int height = 0;
    std::vector<Rgb> pixels;

    void grow_to(int rows) {
        if (rows <= height) return;
        pixels.resize(static_cast<std::size_t>(width) * rows, SHEET_BACKGROUND);
        height = rows;
    }
    void put(int x, int y, Rgb colour) {
        if (x < 0 || x >= width || y < 0) return;
        grow_to(y + 1);
        pixels[static_cast<std::size_t>(y) * width + x] = colour;
    }
};

// Where a picture lies in the EEPROM (message lines are placed as one block).
long address_of(const Picture& picture, const WalkerImage& image) {
    auto placed = image.placed.find(picture.name);
    if (placed != image.placed.end()) return placed->second;
    if (picture.name.rfind("message.", 0) == 0) return 0x2530 + 384L * std::stoi(picture.name.substr(8));
    return -1;
}

std::string label_of(const Picture& picture, long address) {
    if (address < 0) return picture.name;
    char text[24];
    std::snprintf(text, sizeof text, " %04lX", address);
    return picture.name + text;
}

// Draws a label with the pack font into a scratch picture, then onto the sheet.
int draw_label(const PackAssets& assets, Sheet& sheet, int x, int y, const std::string& text) {
    SourceLine where{"contact sheet", 0, text};
    std::string shown;
    for (char c : text) shown += (c == '.' || c == '_' || c == ' ' || std::isalnum(static_cast<unsigned char>(c))) ? c : '-';
    int width = assets.font.measure(where, shown);
    Picture label = blank_picture("label", width, 16);
    assets.font.draw(where, label, 0, 0, 0, shown, 3);
    for (int ly = 0; ly < BitmapFont::ROWS; ++ly) {
        for (int lx = 0; lx < width; ++lx) {
            if (label.level(0, lx, ly)) sheet.put(x + lx, y + ly, LABEL_INK);
        }
    }
    return width;
}

void draw_picture(Sheet& sheet, const Picture& picture, int x, int y, int scale) {
    for (int frame = 0; frame < picture.frames; ++frame) {
        int left = x + frame * (picture.width * scale + 4);
        for (int py = -1; py <= picture.height * scale; ++py) {
            for (int px = -1; px <= picture.width * scale; ++px) {
                bool edge = py < 0 || px < 0 || py == picture.height * scale || px == picture.width * scale;
                Rgb colour = edge ? FRAME_LINE : LEVEL_COLOURS[picture.level(frame, px / scale, py / scale)];
                sheet.put(left + px, y + py, colour);
            }
        }
    }
}

}  // namespace

void write_contact_sheet(const PackAssets& assets, const WalkerImage& image, const std::string& path, int scale) {
    // In EEPROM address order, so the sheet reads like the map.
    std::vector<std::pair<long, const Picture*>> order;
    for (const Picture& picture : assets.pictures) order.emplace_back(address_of(picture, image), &picture);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    Sheet sheet;
    int x = GAP, y = GAP, row_height = 0;
    for (const auto& [address, shown] : order) {
        const Picture& picture = *shown;
        int cell_width = picture.frames * (picture.width * scale + 4);
        std::string label = label_of(picture, address);
        cell_width = std::max(cell_width, static_cast<int>(label.size()) * 6);
        int cell_height = picture.height * scale + 2 + BitmapFont::ROWS + 4;
        if (x + cell_width > sheet.width - GAP && x > GAP) {
            x = GAP;
            y += row_height + GAP;
            row_height = 0;
        }
        draw_picture(sheet, picture, x + 1, y + 1, scale);
        draw_label(assets, sheet, x, y + picture.height * scale + 4, label);
        x += cell_width + GAP;
        row_height = std::max(row_height, cell_height);
    }
    sheet.grow_to(y + row_height + GAP);

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(sheet.width);
    png.height = static_cast<png_uint_32>(sheet.height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path.c_str(), 0, sheet.pixels.data(), 0, nullptr)) {
        throw AssetError(path + ": can't write the contact sheet (" + png.message + ")");
    }
}
