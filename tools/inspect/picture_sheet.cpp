/*
 * Draws the walker's pictures straight from the EEPROM image onto one labelled sheet, using the
 * decoded report to choose what is there to draw and how to label it. picture_sheet passes one
 * SheetLayout through walker_pictures, route_pictures and held_pictures, so their order is the
 * order down the sheet. They open groups with a heading and add cells, and the layout keeps the
 * drawing position between calls. finished() must come last, because it sets the sheet's final
 * height and moves the sheet out.
 */
#include "tools/inspect/picture_sheet.h"

#include <algorithm>
#include <utility>

#include "firmware/ui/screen_pictures.h"
#include "tools/inspect/pack_font.h"
#include "tools/inspect/report_words.h"

namespace {

constexpr int SHEET_WIDTH = 1000;
constexpr int SCALE = 3;
constexpr int LABEL_SCALE = 2;  // the pack's 7-row font, large enough to read at 1×
constexpr int LABEL_HEIGHT = BitmapFont::ROWS * LABEL_SCALE;
constexpr int GAP = 12;
constexpr Rgb HEADING_INK = {0x80, 0x20, 0x20};
constexpr Rgb LABEL_INK = {0x20, 0x20, 0x40};

// Two 32×24 frames take 384 bytes (0x180), so the name at 0xF580 begins right where the pictures
// end.
constexpr u32 VISITOR_WALK = 0xF400;  // a visiting walker's companion, 2 × 32×24
constexpr u32 VISITOR_NAME = 0xF580;  // 80×16

struct Shown {
    std::string label;
    u32 address;
    int width, height, frames;
};

Picture picture_at(const ImageView& image, const Shown& shown) {
    // Four pixels share a byte: a 32×24 frame is 768 / 4 = 192 bytes, and two frames read 384.
    std::vector<u8> bytes = image.bytes(shown.address, static_cast<u32>(shown.width * shown.height / 4 * shown.frames));
    return decode_picture(bytes.data(), shown.width, shown.height, shown.frames);
}

// Lays out cells left to right, a new row when the sheet is full, a heading before each group.
class SheetLayout {
public:
    SheetLayout() : sheet_(SHEET_WIDTH) {}

    void heading(const std::string& text) {
        new_row();
        sheet_.draw_label(pack_font(), GAP, y_, text, HEADING_INK, LABEL_SCALE);
        y_ += LABEL_HEIGHT + 8;
    }

    void cell(const ImageView& image, const Shown& shown) {
        Picture picture = picture_at(image, shown);
        int width = std::max(LabelledSheet::picture_width(picture, SCALE),
                             LabelledSheet::label_width(pack_font(), shown.label, LABEL_SCALE));
        // A 24-row picture needs 24 × 3 + 6 + 14 = 92 pixels: the scaled picture, a gap and the
        // 7-row label at double size.
        int height = picture.height * SCALE + 6 + LABEL_HEIGHT;
        // The first cell of a row stays where it is however wide it gets, since a new row would
        // give it no more room.
        if (x_ + width > SHEET_WIDTH - GAP && x_ > GAP) new_row();
        sheet_.draw_picture(picture, x_ + 1, y_ + 1, SCALE);
        sheet_.draw_label(pack_font(), x_, y_ + picture.height * SCALE + 6, shown.label, LABEL_INK, LABEL_SCALE);
        x_ += width + GAP;
        row_height_ = std::max(row_height_, height);
    }

    LabelledSheet finished() {
        // Moves y_ below the last row; without it the height passed on would stop at that row's
        // top.
        new_row();
        sheet_.grow_to(y_);
        return std::move(sheet_);
    }

private:
    // Calling it again on an empty row leaves y_ alone, because row_height_ is 0. That lets
    // heading() and finished() call it without asking whether cells were drawn.
    void new_row() {
        if (row_height_ > 0) y_ += row_height_ + GAP;
        x_ = GAP;
        row_height_ = 0;
    }

    LabelledSheet sheet_;
    int x_ = GAP, y_ = GAP, row_height_ = 0;
};

std::string with_address(const std::string& label, u32 address) { return label + " (" + hex16(static_cast<u16>(address)) + ")"; }

constexpr u32 OWNER_NAME_BYTES = 80 * 16 / 4;

// A walker that was never registered has no owner picture; one that was never sent a walk has
// no route, companion, creatures or items: erased bytes are not drawn as black boxes.
void walker_pictures(SheetLayout& layout, const ImageView& image, const WalkerReport& report) {
    bool owner = !image.all_equal(picture::owner_name, OWNER_NAME_BYTES, 0xFF);
    // An owner without a route, or a route without an owner, still gets its part of the sheet;
    // this exit is for neither.
    if (!owner && !report.route.sent) {
        layout.heading("No owner and no route: the walker was never registered or sent a walk");
        return;
    }
    const Route& route = report.route;
    // number is 0 when the library didn't name the route; the heading then leaves out the name as
    // well.
    std::string route_heading = "Owner and route" + (route.number ? ": " + route.name + " (route " + std::to_string(route.number) + ")" : "");
    layout.heading(route.sent ? route_heading : "Owner (no walk was ever sent)");
    if (owner) layout.cell(image, {with_address("owner", picture::owner_name), picture::owner_name, 80, 16, 1});
    if (!report.route.sent) return;
    // The variant has its own picture and name areas, so both addresses must switch together or
    // the name would not belong to the picture.
    bool variant = report.route.variant;
    u32 route_picture = variant ? picture::route_picture_variant : picture::route_picture;
    u32 route_name = variant ? picture::route_name_variant : picture::route_name;
    layout.cell(image, {with_address("route", route_picture), route_picture, 32, 24, 1});
    layout.cell(image, {with_address("route name", route_name), route_name, 80, 16, 1});

    std::string pal = route.companion_pal ? " (pal " + std::to_string(route.companion_pal) + ")" : "";
    layout.heading("Companion " + named(route.companion.name, route.companion.id) + pal);
    layout.cell(image, {with_address("walking", picture::companion_walk), picture::companion_walk, 32, 24, 2});
    layout.cell(image, {with_address("large", picture::companion_large), picture::companion_large, 64, 48, 2});
    layout.cell(image, {with_address("name", picture::companion_name), picture::companion_name, 80, 16, 1});
}

// What the walker holds of a route creature or item, for its label.
std::string held_creature(const WalkerReport& report, int k) {
    for (const auto& [slot, creature] : report.caught)
        if (creature.route_index == k) return " (caught)";
    return "";
}

std::string held_item(const WalkerReport& report, int k) {
    // Found items are searched first, so an item in both lists is labelled as found.
    for (const ItemSlot& slot : report.found)
        if (slot.route_index == k) return " (found)";
    for (const ItemSlot& slot : report.received)
        if (slot.route_index == k) return " (received)";
    return "";
}

void route_pictures(SheetLayout& layout, const ImageView& image, const WalkerReport& report) {
    if (!report.route.sent) return;
    layout.heading("Route creatures");
    for (u32 k = 0; k < 3; ++k) {
        const CreatureRecord& creature = report.route.creatures[k];
        std::string who = "creature " + std::to_string(k) + " " + named(creature.name, creature.id) +
                          held_creature(report, static_cast<int>(k));
        // The strides follow from the sizes: 32×24×2 / 4 = 384 bytes of walking frames and 80×16 /
        // 4 = 320 bytes of name, so creature 2 starts at +768 and +640.
        u32 walk = picture::creature_walk + 384 * k, name = picture::creature_names + 320 * k;
        layout.cell(image, {who, walk, 32, 24, 2});
        layout.cell(image, {with_address("name", name), name, 80, 16, 1});
    }
    layout.heading("Route items");
    for (u32 k = 0; k < 10; ++k) {
        // A 96×16 name is 1536 / 4 = 384 bytes; item 9 starts at +3456.
        u32 name = picture::item_names + 384 * k;
        std::string what = "item " + std::to_string(k) + " " + named(report.route.item_names[k], report.route.item_ids[k]) +
                           held_item(report, static_cast<int>(k));
        layout.cell(image, {what, name, 96, 16, 1});
    }
}

void held_pictures(SheetLayout& layout, const ImageView& image, const WalkerReport& report) {
    const SpecialHoldings& s = report.specials;
    bool visitor = report.last_visit.has_value();
    if (!s.special_creature && !s.stored_gift_id && !visitor) return;
    layout.heading("Special holdings and visitors");
    // The second frame gets a cell of its own: one two-frame read would take the 192 bytes between
    // them as frame 2.
    if (s.special_creature) {
        // Each frame of the stored special creature is followed by 192 more bytes.
        layout.cell(image, {"special creature", picture::special_creature_walk, 32, 24, 1});
        layout.cell(image, {"frame 2", picture::special_creature_walk_second, 32, 24, 1});
        layout.cell(image, {"special creature name", picture::special_creature_name, 80, 16, 1});
    }
    if (s.stored_gift_id)
        layout.cell(image, {"special gift " + named(s.stored_gift_name, *s.stored_gift_id), picture::special_gift_name, 96, 16, 1});
    if (visitor) {
        const LastVisit& v = *report.last_visit;
        layout.cell(image, {"last visitor " + named(v.companion_name, v.companion_id), VISITOR_WALK, 32, 24, 2});
        layout.cell(image, {"visitor name", VISITOR_NAME, 80, 16, 1});
    }
}

}  // namespace

LabelledSheet picture_sheet(const ImageView& image, const WalkerReport& report) {
    SheetLayout layout;
    walker_pictures(layout, image, report);
    route_pictures(layout, image, report);
    held_pictures(layout, image, report);
    return layout.finished();
}

bool write_picture_sheet(const ImageView& image, const WalkerReport& report, const std::string& path, std::string& error) {
    if (picture_sheet(image, report).write_png(path, error)) return true;
    // write_png leaves its reason in error; the path is put in front and the reason kept.
    error = "can't write " + path + ": " + error;
    return false;
}
