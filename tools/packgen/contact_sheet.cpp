/*
 * Lays out the pack's pictures as labelled cells and the library's routes and creatures as framed
 * blocks, then saves the result as one PNG. Flow hands out positions, the LabelledSheet grows
 * downwards as things are drawn on it, and draw_library runs a Flow of its own from a given row
 * and returns the row where it ends. Sizes are worked out before anything is drawn, so block_size
 * and draw_block must add up the same margins. Pictures are borrowed by pointer from the assets,
 * which must not change while a sheet is made.
 */
#include "tools/packgen/contact_sheet.h"

#include "tools/packgen/labelled_sheet.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr Rgb LABEL_INK = {0x20, 0x20, 0x40};
constexpr Rgb TITLE_INK = {0x80, 0x20, 0x20};
constexpr Rgb BLOCK_LINE = {0x90, 0x90, 0xA0};
constexpr int SHEET_WIDTH = 1100;
constexpr int GAP = 10;
constexpr int PADDING = 6;
constexpr int LINE_HEIGHT = BitmapFont::ROWS + 3;

// Where a picture lies in the EEPROM (message lines are placed as one block).
long address_of(const Picture& picture, const WalkerImage& image) {
    // The placement recorded in the image wins. Otherwise the number after "message." is
    // multiplied by the 384 bytes of a line: "message.2" gives 0x2530 + 768 = 0x2830. Without
    // either the answer is -1, which sorts first and leaves the address out of the label.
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

std::string hex_id(unsigned id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", id);
    return text;
}

// Lays out cells left to right, starting a new row when a cell does not fit.
class Flow {
public:
    Flow(LabelledSheet& sheet, int top) : sheet_(sheet), x_(GAP), y_(top) {}

    // Where a cell of this size goes; the caller draws it there.
    std::pair<int, int> place(int width, int height) {
        // The right margin stays free: on the 1100-pixel sheet, cells 300 wide start at 10, 320
        // and 630, and a fourth at 940 would end past 1090, so it wraps. The x_ > GAP test lets a
        // cell wider than the sheet stay at the start of its row instead of leaving an empty row
        // above it.
        if (x_ + width > sheet_.width() - GAP && x_ > GAP) {
            x_ = GAP;
            y_ += row_height_ + GAP;
            row_height_ = 0;
        }
        std::pair<int, int> at{x_, y_};
        x_ += width + GAP;
        // The next row starts below the tallest cell of this one, so the height is gathered while
        // the row fills.
        row_height_ = std::max(row_height_, height);
        return at;
    }

    int bottom() const { return y_ + row_height_ + GAP; }

private:
    LabelledSheet& sheet_;
    int x_, y_;
    int row_height_ = 0;
};

// A block: a title, rows of pictures, then lines of text, in a thin frame.
struct Block {
    std::string title;
    // Borrowed from the library; a Block must not outlive the routes and creatures it was made
    // from.
    std::vector<std::vector<const Picture*>> picture_rows;
    std::vector<std::string> lines;
};

int row_width(const std::vector<const Picture*>& row, int scale) {
    int width = 0;
    // A GAP is added after each picture and the last one is taken off again. An empty row gives
    // -GAP, which the max in block_size ignores.
    for (const Picture* picture : row) width += LabelledSheet::picture_width(*picture, scale) + GAP;
    return width - GAP;
}

int row_height(const std::vector<const Picture*>& row, int scale) {
    int height = 0;
    // The 2 extra pixels are the frame lines above and below the picture.
    for (const Picture* picture : row) height = std::max(height, picture->height * scale + 2);
    return height;
}

// Follows the steps of draw_block: a title line plus 4, each picture row plus 4, each text line,
// and the padding on both sides. A change to the spacing in one needs the same change in the
// other, or the contents run over the frame. LINE_HEIGHT is 9 + 3 = 12, so 13 lines of text take
// 156 pixels.
std::pair<int, int> block_size(const BitmapFont& font, const Block& block, int scale) {
    int width = LabelledSheet::label_width(font, block.title);
    int height = LINE_HEIGHT + 4;
    for (const auto& row : block.picture_rows) {
        width = std::max(width, row_width(row, scale));
        height += row_height(row, scale) + 4;
    }
    for (const std::string& line : block.lines) width = std::max(width, LabelledSheet::label_width(font, line));
    height += static_cast<int>(block.lines.size()) * LINE_HEIGHT;
    return {width + 2 * PADDING, height + 2 * PADDING};
}

void draw_block(LabelledSheet& sheet, const BitmapFont& font, const Block& block, int x, int y, int width, int height,
                int scale) {
    for (int i = 0; i < width; ++i) {
        sheet.put(x + i, y, BLOCK_LINE);
        sheet.put(x + i, y + height - 1, BLOCK_LINE);
    }
    for (int i = 0; i < height; ++i) {
        sheet.put(x, y + i, BLOCK_LINE);
        sheet.put(x + width - 1, y + i, BLOCK_LINE);
    }
    int left = x + PADDING;
    int top = y + PADDING;
    sheet.draw_label(font, left, top, block.title, TITLE_INK);
    top += LINE_HEIGHT + 4;
    for (const auto& row : block.picture_rows) {
        // draw_picture puts its frame line one pixel left of and above the given point, so
        // starting one pixel in lines the frame up with the title and text.
        int at = left + 1;
        for (const Picture* picture : row) at += sheet.draw_picture(*picture, at, top + 1, scale) + GAP;
        top += row_height(row, scale) + 4;
    }
    for (const std::string& line : block.lines) {
        sheet.draw_label(font, left, top, line, LABEL_INK);
        top += LINE_HEIGHT;
    }
}

// Zero steps means no threshold: (0, 20) gives "any time, 20%" and (500, 20) gives "from 500
// steps, 20%".
std::string when_text(int steps, int chance) {
    return (steps ? "from " + std::to_string(steps) + " steps, " : "any time, ") + std::to_string(chance) + "%";
}

Block route_block(const Library& library, const LibraryRoute& route) {
    Block block;
    block.title = "Route " + std::to_string(route.number) + ": " + route.name + "  (variant: " + route.variant_name + ")";
    block.picture_rows = {{&route.picture, &route.variant, &route.name_picture, &route.variant_name_picture}};
    for (int c = 0; c < ROUTE_CREATURES; ++c) {
        const RouteCreature& met = route.creatures[c];
        const LibraryCreature& creature = library.creatures[met.creature];
        // The last creature is the fallback, so its own steps and chance are not shown.
        std::string when = c == ROUTE_CREATURES - 1 ? "whenever the others are not met" : when_text(met.steps, met.chance);
        block.lines.push_back(creature.name + " " + hex_id(creature.id) + ", level " + std::to_string(met.level) + ": " +
                              when);
    }
    for (int i = 0; i < ROUTE_ITEMS; ++i) {
        const RouteItem& found = route.items[i];
        const LibraryItem& item = library.items[found.item];
        block.lines.push_back("  " + item.name + " " + hex_id(item.id) + ": " + when_text(found.steps, found.chance));
    }
    return block;
}

Block creature_block(const LibraryCreature& creature) {
    Block block;
    block.title = creature.name + " " + hex_id(creature.id);
    // Pal number 0 marks a creature that is not offered as a pal.
    if (creature.pal) {
        block.title += "  (pal " + std::to_string(creature.pal) + ", level " + std::to_string(creature.pal_level) +
                       ", cheer " + std::to_string(creature.pal_cheer) + ")";
    }
    block.picture_rows = {{&creature.walk, &creature.name_picture}, {&creature.large}};
    return block;
}

int draw_library(LabelledSheet& sheet, const PackAssets& assets, int top, int scale) {
    std::vector<Block> blocks;
    for (const LibraryRoute& route : assets.library.routes) blocks.push_back(route_block(assets.library, route));
    for (const LibraryCreature& creature : assets.library.creatures) blocks.push_back(creature_block(creature));
    Flow flow(sheet, top);
    for (const Block& block : blocks) {
        auto [width, height] = block_size(assets.font, block, scale);
        // Blocks share rows with others of different heights; Flow starts the next row below the
        // tallest.
        auto [x, y] = flow.place(width, height);
        draw_block(sheet, assets.font, block, x, y, width, height, scale);
    }
    return flow.bottom();
}

void write_sheet(const LabelledSheet& sheet, const std::string& path) {
    std::string error;
    if (!sheet.write_png(path, error)) throw AssetError(path + ": can't write the sheet (" + error + ")");
}

}  // namespace

void write_contact_sheet(const PackAssets& assets, const WalkerImage& image, const std::string& path, int scale) {
    // In EEPROM address order, so the sheet reads like the map.
    std::vector<std::pair<long, const Picture*>> order;
    for (const Picture& picture : assets.pictures) order.emplace_back(address_of(picture, image), &picture);
    // Stable, so that pictures with the same address, among them all those at -1, keep their order
    // in the pack.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    LabelledSheet sheet(SHEET_WIDTH);
    Flow flow(sheet, GAP);
    for (const auto& [address, shown] : order) {
        const Picture& picture = *shown;
        std::string label = label_of(picture, address);
        // The label's width is estimated at 6 pixels a character rather than measured: a label of
        // 20 characters reserves 120.
        int cell_width = std::max(LabelledSheet::picture_width(picture, scale), static_cast<int>(label.size()) * 6);
        // The picture, its two frame lines, the label's rows and 4 spare pixels. The label is
        // drawn 4 below the picture's height, which leaves two blank rows under the frame.
        int cell_height = picture.height * scale + 2 + BitmapFont::ROWS + 4;
        auto [x, y] = flow.place(cell_width, cell_height);
        sheet.draw_picture(picture, x + 1, y + 1, scale);
        sheet.draw_label(assets.font, x, y + picture.height * scale + 4, label, LABEL_INK);
    }
    int bottom = draw_library(sheet, assets, flow.bottom() + GAP, scale);
    // Drawing grows the sheet only as far as the last pixel put on it; this adds the margin below.
    sheet.grow_to(bottom);
    write_sheet(sheet, path);
}

void write_library_sheet(const PackAssets& assets, const std::string& path, int scale) {
    LabelledSheet sheet(SHEET_WIDTH);
    sheet.grow_to(draw_library(sheet, assets, GAP, scale));
    write_sheet(sheet, path);
}
