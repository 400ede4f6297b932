#include "tools/packgen/contact_sheet.h"

#include "tools/packgen/labelled_sheet.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr Rgb LABEL_INK = {0x20, 0x20, 0x40};
constexpr int SHEET_WIDTH = 1100;
constexpr int GAP = 10;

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

}  // namespace

void write_contact_sheet(const PackAssets& assets, const WalkerImage& image, const std::string& path, int scale) {
    // In EEPROM address order, so the sheet reads like the map.
    std::vector<std::pair<long, const Picture*>> order;
    for (const Picture& picture : assets.pictures) order.emplace_back(address_of(picture, image), &picture);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    LabelledSheet sheet(SHEET_WIDTH);
    int x = GAP, y = GAP, row_height = 0;
    for (const auto& [address, shown] : order) {
        const Picture& picture = *shown;
        int cell_width = picture.frames * (picture.width * scale + 4);
        std::string label = label_of(picture, address);
        cell_width = std::max(cell_width, static_cast<int>(label.size()) * 6);
        int cell_height = picture.height * scale + 2 + BitmapFont::ROWS + 4;
        if (x + cell_width > sheet.width() - GAP && x > GAP) {
            x = GAP;
            y += row_height + GAP;
            row_height = 0;
        }
        sheet.draw_picture(picture, x + 1, y + 1, scale);
        sheet.draw_label(assets.font, x, y + picture.height * scale + 4, label, LABEL_INK);
        x += cell_width + GAP;
        row_height = std::max(row_height, cell_height);
    }
    sheet.grow_to(y + row_height + GAP);

    std::string error;
    if (!sheet.write_png(path, error)) throw AssetError(path + ": can't write the contact sheet (" + error + ")");
}
