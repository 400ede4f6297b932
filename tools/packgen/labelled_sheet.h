// A growing RGB sheet of framed pictures with labels in the pack's font, written as a PNG:
// the contact sheet of the pack and the inspector's pictures of a walker both use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/packgen/bitmap_font.h"
#include "tools/packgen/picture.h"

struct Rgb {
    std::uint8_t r, g, b;
};

class LabelledSheet {
public:
    explicit LabelledSheet(int width) : width_(width) {}

    int width() const { return width_; }
    int height() const { return height_; }

    void grow_to(int rows);
    void put(int x, int y, Rgb colour);  // outside the width: dropped; below the bottom: grows
    void fill(int x, int y, int width, int height, Rgb colour);  // a rectangle, clipped as put
    // Every frame side by side (4 pixels apart), `scale` times larger, in a one-pixel frame line.
    // Returns the width taken.
    int draw_picture(const Picture& picture, int x, int y, int scale);
    // A label with its cap top at y, each font pixel `scale` × `scale`; characters the font
    // lacks are drawn as '-'. Returns its width.
    int draw_label(const BitmapFont& font, int x, int y, const std::string& text, Rgb ink, int scale = 1);

    // Writes the sheet; on failure returns false and leaves a reason in `error`.
    bool write_png(const std::string& path, std::string& error) const;

    static int label_width(const BitmapFont& font, const std::string& text, int scale = 1);
    static int picture_width(const Picture& picture, int scale) { return picture.frames * (picture.width * scale + 4); }

private:
    int width_;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};
