// What a walk brings to a walker: the route block (with the walking pal's record in its first
// bytes) and the pictures and names of the route, of its creatures and items and of the pal,
// named as the pack map names their areas. A walk on route N with pal M fills the map's walk
// areas; WALK_PARTS in pack_map.h says which bytes are the route's and which the pal's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/packgen/library.h"
#include "tools/packgen/pack_assets.h"

// Offsets in the 190-byte route block. 16-bit steps are little-endian (the firmware reads them
// as numbers); ids are stored high byte first.
namespace route_block {
constexpr std::size_t SIZE = 190;
constexpr std::size_t PAL_RECORD = 0x00;        // 16 bytes: id, …, level at +13, facing at +14
constexpr std::size_t LABEL = 0x10;             // 22 characters, into the journal
constexpr std::size_t PAL_CHEER = 0x26;         // 90+: the pal finds items, 80+: watts (home events)
constexpr std::size_t ROUTE_NUMBER = 0x27;
constexpr std::size_t DETAILS = 0x28;           // 42 characters of journal details
constexpr std::size_t CREATURES = 0x52;         // three 16-byte creature records
constexpr std::size_t CREATURE_STEPS = 0x82;    // three u16 LE
constexpr std::size_t CREATURE_CHANCES = 0x88;  // three u8
constexpr std::size_t ITEM_IDS = 0x8C;          // ten ids
constexpr std::size_t ITEM_STEPS = 0xA0;        // ten u16 LE
constexpr std::size_t ITEM_CHANCES = 0xB4;      // ten u8
constexpr std::size_t RECORD_SIZE = 16;
constexpr std::size_t RECORD_LEVEL = 13;
}  // namespace route_block

std::vector<std::uint8_t> build_route_block(const Library& library, const LibraryRoute& route,
                                            const LibraryCreature& pal);

// Every content of the walk, by the names of the pack map (route_block, route_picture,
// pal_walk, creature_walk.0, item_name.9, route_picture_variant, …).
std::map<std::string, Content> walk_contents(const Library& library, const LibraryRoute& route,
                                             const LibraryCreature& pal);
