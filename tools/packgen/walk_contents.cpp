/*
 * Turns one route and one pal of the library into the named byte contents of a walk. walk_contents
 * is the entry: it calls build_route_block for the binary route record and encodes each picture
 * under the name by which build_walker_image later looks it up. The block is written field by
 * field into a zeroed buffer at the offsets in the header, so the put_ helpers overwrite bytes and
 * do not grow the buffer. Routes refer to creatures and items by index into the library; their ids
 * are fetched here.
 */
#include "tools/packgen/walk_contents.h"

namespace {

// High byte first: id 0x012C becomes 01 2C. Bits above the low 16 are dropped.
void put_be16(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

// Low byte first: 500 steps is 0x01F4 and becomes F4 01.
void put_le16(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes no terminator and checks no length, so the caller keeps the text within its field; after
// a shorter text the zeros of the buffer remain.
void put_text(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) bytes[at + i] = static_cast<std::uint8_t>(text[i]);
}

// A creature record as the route block and the caught-creature slots hold it: id, a normal
// look, its level, and pictures that face left (the screens mirror them to walk right).
void put_creature_record(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned id, int level) {
    put_be16(bytes, at, id);
    bytes[at + route_block::RECORD_LEVEL] = static_cast<std::uint8_t>(level);
}

// The source file and line travel with the bytes, so a wrong size can be reported against the
// picture.
Content content_of(const Picture& picture) { return Content{encode_picture(picture), picture.file, picture.line}; }

}  // namespace

std::vector<std::uint8_t> build_route_block(const Library& library, const LibraryRoute& route,
                                            const LibraryCreature& pal) {
    using namespace route_block;
    std::vector<std::uint8_t> bytes(SIZE, 0);
    put_creature_record(bytes, PAL_RECORD, pal.id, pal.pal_level);
    put_text(bytes, LABEL, route_label(route));
    bytes[PAL_CHEER] = static_cast<std::uint8_t>(pal.pal_cheer);
    bytes[ROUTE_NUMBER] = static_cast<std::uint8_t>(route.number);
    put_text(bytes, DETAILS, "OPEN PACK " + std::to_string(route.number));
    for (int c = 0; c < ROUTE_CREATURES; ++c) {
        const RouteCreature& met = route.creatures[c];
        // Creature 2 starts at 0x52 + 32 = 0x72 with its level at 0x7F, and its record ends just
        // before the steps at 0x82.
        put_creature_record(bytes, CREATURES + RECORD_SIZE * c, library.creatures[met.creature].id, met.level);
        put_le16(bytes, CREATURE_STEPS + 2 * c, static_cast<unsigned>(met.steps));
        bytes[CREATURE_CHANCES + c] = static_cast<std::uint8_t>(met.chance);
    }
    for (int i = 0; i < ROUTE_ITEMS; ++i) {
        const RouteItem& found = route.items[i];
        put_be16(bytes, ITEM_IDS + 2 * i, library.items[found.item].id);
        put_le16(bytes, ITEM_STEPS + 2 * i, static_cast<unsigned>(found.steps));
        // The last chance lands at 0xB4 + 9 = 0xBD, the final byte of the 190.
        bytes[ITEM_CHANCES + i] = static_cast<std::uint8_t>(found.chance);
    }
    return bytes;
}

std::map<std::string, Content> walk_contents(const Library& library, const LibraryRoute& route,
                                             const LibraryCreature& pal) {
    std::map<std::string, Content> contents;
    contents["route_block"] = Content{build_route_block(library, route, pal), route.where.file, route.where.number};
    contents["route_picture"] = content_of(route.picture);
    contents["route_name"] = content_of(route.name_picture);
    contents["route_picture_variant"] = content_of(route.variant);
    contents["route_name_variant"] = content_of(route.variant_name_picture);
    contents["pal_walk"] = content_of(pal.walk);
    contents["pal_large"] = content_of(pal.large);
    contents["pal_name"] = content_of(pal.name_picture);
    for (int c = 0; c < ROUTE_CREATURES; ++c) {
        const LibraryCreature& creature = library.creatures[route.creatures[c].creature];
        // The suffix is the slot on the route, not the creature's id.
        contents["creature_walk." + std::to_string(c)] = content_of(creature.walk);
        contents["creature_name." + std::to_string(c)] = content_of(creature.name_picture);
    }
    // Only the third creature's large pictures: a home event can make it the new pal.
    contents["creature_large.2"] = content_of(library.creatures[route.creatures[2].creature].large);
    for (int i = 0; i < ROUTE_ITEMS; ++i) {
        contents["item_name." + std::to_string(i)] = content_of(library.items[route.items[i].item].name_picture);
    }
    return contents;
}
