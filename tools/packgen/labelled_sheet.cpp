/*
 * Draws enlarged pictures and font labels into an RGB pixel buffer and writes it as a PNG.
 * Pictures go through fill and labels through put; both clip at the sides and top and call grow_to
 * for rows further down. Rows are stored one after another at a fixed width, so the sheet can grow
 * without moving what is drawn.
 */
#include "tools/packgen/labelled_sheet.h"

#include <png.h>

#include <algorithm>
#include <cctype>

namespace {

// The four display levels as a greyish-green LCD shows them, lightest first.
constexpr Rgb LEVEL_COLOURS[4] = {{0xDC, 0xE4, 0xCC}, {0xA4, 0xB0, 0x94}, {0x5C, 0x68, 0x54}, {0x1C, 0x24, 0x1C}};
constexpr Rgb SHEET_BACKGROUND = {0xFF, 0xFF, 0xFF};
constexpr Rgb FRAME_LINE = {0xC0, 0x60, 0x60};

// Keeps the characters a label may show; the font's glyph names ({...}) are not written in labels.
std::string printable_label(const std::string& text) {
    // Braces become '-' too, so a label can't start a named glyph. Measuring and drawing both use
    // this text, so their widths agree.
    std::string shown;
    for (char c : text) {
        bool kept = c == ' ' || c == '.' || c == '_' || c == ':' || c == '/' || c == '(' || c == ')' || c == ',' ||
                    c == '+' || c == '%' || c == '&' || std::isalnum(static_cast<unsigned char>(c));
        shown += kept ? c : '-';
    }
    return shown;
}

}  // namespace

void LabelledSheet::grow_to(int rows) {
    if (rows <= height_) return;
    pixels_.resize(static_cast<std::size_t>(width_) * rows, SHEET_BACKGROUND);
    height_ = rows;
}

void LabelledSheet::put(int x, int y, Rgb colour) {
    // Checked before growing, so that a dropped pixel doesn't lengthen the sheet.
    if (x < 0 || x >= width_ || y < 0) return;
    grow_to(y + 1);
    pixels_[static_cast<std::size_t>(y) * width_ + x] = colour;
}

void LabelledSheet::fill(int x, int y, int width, int height, Rgb colour) {
    int first = std::max(x, 0), end = std::min(x + width, width_);
    if (first >= end || y + height <= 0) return;
    grow_to(y + height);
    for (int row = std::max(y, 0); row < y + height; ++row) {
        Rgb* line = &pixels_[static_cast<std::size_t>(row) * width_];
        std::fill(line + first, line + end, colour);
    }
}

// Pixel blocks rather than single pixels: a sheet holds about a million of them.
int LabelledSheet::draw_picture(const Picture& picture, int x, int y, int scale) {
    const int width = picture.width * scale, height = picture.height * scale;
    for (int frame = 0; frame < picture.frames; ++frame) {
        int left = x + frame * (width + 4);
        // The whole rectangle gets the line colour and the pixels then cover all but its one-pixel
        // edge. Frames advance by width + 4, which leaves 2 blank pixels between their lines.
        fill(left - 1, y - 1, width + 2, height + 2, FRAME_LINE);
        for (int py = 0; py < picture.height; ++py)
            for (int px = 0; px < picture.width; ++px)
                fill(left + px * scale, y + py * scale, scale, scale, LEVEL_COLOURS[picture.level(frame, px, py) & 3]);
    }
    return picture_width(picture, scale);
}

int LabelledSheet::label_width(const BitmapFont& font, const std::string& text, int scale) {
    return font.measure(SourceLine{"label", 0, text}, printable_label(text)) * scale;
}

int LabelledSheet::draw_label(const BitmapFont& font, int x, int y, const std::string& text, Rgb ink, int scale) {
    SourceLine where{"label", 0, text};
    std::string shown = printable_label(text);
    int width = font.measure(where, shown);
    if (width <= 0) return 0;
    // The label is first drawn at font size into a scratch picture, whose 16 rows hold the font's
    // 9.
    Picture label = blank_picture("label", width, 16);
    font.draw(where, label, 0, 0, 0, shown, 3);
    for (int ly = 0; ly < BitmapFont::ROWS * scale; ++ly) {
        for (int lx = 0; lx < width * scale; ++lx) {
            // Each font pixel is read scale × scale times; blank ones are skipped, so the
            // background shows through.
            if (label.level(0, lx / scale, ly / scale)) put(x + lx, y + ly, ink);
        }
    }
    return width * scale;
}

bool LabelledSheet::write_png(const std::string& path, std::string& error) const {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width_);
    png.height = static_cast<png_uint_32>(height_);
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows follow each other without padding, as they do
    // in pixels_.
    if (png_image_write_to_file(&png, path.c_str(), 0, pixels_.data(), 0, nullptr)) return true;
    error = png.message;
    return false;
}
