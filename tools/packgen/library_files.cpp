/*
 * Writes the library to disk as one text listing plus a list of EEPROM writes per route and per
 * pal. For each list, place_walk puts a complete walk into the assets' contents,
 * build_walker_image makes an image from the assets, and walk_ranges picks the bytes of the half
 * being written. The contents are shared state that each step overwrites, so place_walk has to run
 * before the image is built. Route lists borrow pal 1 and pal lists borrow route 1.
 */
#include "tools/packgen/library_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/packgen/eeprom_writes.h"
#include "tools/packgen/pack_map.h"
#include "tools/packgen/walk_contents.h"

namespace {

// The format of library.txt, written at its top for whoever reads the file.
constexpr const char* LIBRARY_HEADER =
    "; The library of the open content pack, written by packgen. One fact per line: words\n"
    "; separated by blanks, texts in double quotes, ids in hexadecimal, pictures as hexadecimal\n"
    "; bytes in the walker's picture format. Lines starting with ';' are comments.\n"
    ";\n"
    ";   library 1                                  the format's version\n"
    ";   item ID \"NAME\"\n"
    ";   creature ID \"NAME\" WALK                    WALK: its two walking frames, 2 x 32x24 (384 bytes)\n"
    ";   pal M ID LEVEL CHEER                       creature ID walks as pal M; writes: pal-M.writes\n"
    ";   route N \"NAME\" \"LABEL\" \"VARIANT\" PICTURE   PICTURE: 32x24 (192 bytes); writes: route-N.writes\n"
    ";   route-creature N SLOT ID LEVEL STEPS CHANCE  SLOT 0-2; shows up from STEPS steps a day, CHANCE %\n"
    ";   route-item N SLOT ID STEPS CHANCE            SLOT 0-9, rarest first\n"
    ";\n"
    "; A walk on route N with pal M is route-N.writes and pal-M.writes together.\n";

// Pads to at least four digits: id 25 becomes 0x0019. The buffer has room for five digits and the
// closing zero.
std::string hex_id(unsigned id) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", id);
    return text;
}

// Puts nothing between the bytes, so a walking picture of 384 bytes becomes a single word of 768
// characters.
std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

void write_library_text(const Library& library, const std::string& path) {
    std::ofstream out(path);
    out << LIBRARY_HEADER << "library 1\n";
    for (const LibraryItem& item : library.items) out << "item " << hex_id(item.id) << " " << quoted(item.name) << "\n";
    for (const LibraryCreature& creature : library.creatures) {
        out << "creature " << hex_id(creature.id) << " " << quoted(creature.name) << " "
            << hex_bytes(encode_picture(creature.walk)) << "\n";
    }
    for (const LibraryCreature* pal : library.pals()) {
        out << "pal " << pal->pal << " " << hex_id(pal->id) << " " << pal->pal_level << " " << pal->pal_cheer << "\n";
    }
    for (const LibraryRoute& route : library.routes) {
        out << "route " << route.number << " " << quoted(route.name) << " " << quoted(route_label(route)) << " "
            << quoted(route.variant_name) << " " << hex_bytes(encode_picture(route.picture)) << "\n";
        for (int c = 0; c < ROUTE_CREATURES; ++c) {
            const RouteCreature& met = route.creatures[c];
            // met.creature is a position in library.creatures; the file gives the creature's id,
            // so its readers need not count lines.
            out << "route-creature " << route.number << " " << c << " " << hex_id(library.creatures[met.creature].id)
                << " " << met.level << " " << met.steps << " " << met.chance << "\n";
        }
        for (int i = 0; i < ROUTE_ITEMS; ++i) {
            const RouteItem& found = route.items[i];
            out << "route-item " << route.number << " " << i << " " << hex_id(library.items[found.item].id) << " "
                << found.steps << " " << found.chance << "\n";
        }
    }
    // A stream that failed to open or to write stays failed, so one check after the last line
    // covers all the output above.
    if (!out.flush()) throw AssetError(path + ": can't write the library");
}

// Keeps the table's order and its half-open ends: the pal's part gives 0x8F00–0x8F10,
// 0x8F26–0x8F27 and 0x91BE–0x9A7E, with each end one past the last byte.
EepromRanges walk_ranges(WalkPart part) {
    EepromRanges ranges;
    for (const WalkRange& range : WALK_RANGES) {
        if (range.part == part) ranges.emplace_back(range.first, range.end);
    }
    return ranges;
}

}  // namespace

void place_walk(PackAssets& assets, int route, int pal) {
    const LibraryRoute* walked = assets.library.route(route);
    const LibraryCreature* walking = assets.library.pal(pal);
    // Both numbers are checked before the contents change, so a failed call leaves the earlier
    // walk whole.
    if (!walked) throw AssetError("the library has no route " + std::to_string(route));
    if (!walking) throw AssetError("the library has no pal " + std::to_string(pal));
    // Assigning by name replaces what an earlier walk put there, which lets callers place one walk
    // after another.
    for (auto& [name, content] : walk_contents(assets.library, *walked, *walking)) assets.contents[name] = std::move(content);
}

void write_library_files(PackAssets& assets, const std::array<std::uint8_t, 8>& signature, const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw AssetError(folder + ": can't create the folder");
    write_library_text(assets.library, folder + "/library.txt");
    for (const LibraryRoute& route : assets.library.routes) {
        // The image is built from a whole walk, so pal 1 fills the other half; its bytes lie
        // outside the route's ranges and stay out of the file.
        place_walk(assets, route.number, 1);
        write_eeprom_ranges(build_walker_image(assets, signature), walk_ranges(WalkPart::route),
                            folder + "/route-" + std::to_string(route.number) + ".writes");
    }
    for (const LibraryCreature* pal : assets.library.pals()) {
        place_walk(assets, 1, pal->pal);
        write_eeprom_ranges(build_walker_image(assets, signature), walk_ranges(WalkPart::pal),
                            folder + "/pal-" + std::to_string(pal->pal) + ".writes");
    }
    // The loop above ends on the last pal, so the first walk is put back for whoever builds an
    // image next.
    place_walk(assets, 1, 1);
}
