// The pack's library: the items, every creature with its pictures and name, and the routes a
// peer can send a walker on, each with its three creatures and ten items. Creatures marked as
// pals can walk with the walker. Sources: assets/pack/items.txt, one file per creature in
// assets/pack/creatures/ and one per route in assets/pack/routes/.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "tools/packgen/bitmap_font.h"
#include "tools/packgen/picture.h"
#include "tools/packgen/source_text.h"

constexpr int ROUTE_CREATURES = 3;
constexpr int ROUTE_ITEMS = 10;

struct LibraryItem {
    unsigned id = 0;
    std::string name;
    Picture name_picture;  // 96×16
    SourceLine where;
};

struct LibraryCreature {
    unsigned id = 0;
    std::string name;
    Picture walk;          // two frames 32×24, facing left
    Picture large;         // two frames 64×48
    Picture name_picture;  // 80×16
    int pal = 0;           // its number among the walking pals; 0 when it is not offered as one
    int pal_level = 0;
    int pal_cheer = 0;     // 90 and more: it finds items on the way; 80 and more: watts
    SourceLine where;      // its "creature" line
    SourceLine pal_where;  // its "pal" line
};

struct RouteCreature {
    std::size_t creature = 0;  // index into Library::creatures
    int level = 0;
    int steps = 0;   // today's steps before it can show up
    int chance = 0;  // in percent
};

struct RouteItem {
    std::size_t item = 0;  // index into Library::items
    int steps = 0;
    int chance = 0;
};

struct LibraryRoute {
    int number = 0;
    std::string name;
    std::string variant_name;
    std::array<RouteCreature, ROUTE_CREATURES> creatures{};
    std::array<RouteItem, ROUTE_ITEMS> items{};  // rarest first
    Picture picture;               // 32×24
    Picture variant;               // 32×24
    Picture name_picture;          // 80×16
    Picture variant_name_picture;  // 80×16
    SourceLine where;
};

struct Library {
    std::vector<LibraryItem> items;          // in the order of items.txt
    std::vector<LibraryCreature> creatures;  // by id
    std::vector<LibraryRoute> routes;        // by number

    const LibraryRoute* route(int number) const;
    const LibraryCreature* pal(int number) const;
    std::vector<const LibraryCreature*> pals() const;  // by pal number
};

// "item ID "NAME"": one line of items.txt.
void parse_item_line(const SourceLine& line, const BitmapFont& font, Library& library);

// Reads the creatures and routes folders of the pack (every *.txt, in name order) and checks
// that routes and pals are numbered 1, 2, … and name only creatures and items that exist.
// Throws AssetError with "FILE:LINE: what is wrong".
void load_library(const std::string& pack_folder, const BitmapFont& font, Library& library);

// The label a route carries in its route block and the journal: its name in capitals.
std::string route_label(const LibraryRoute& route);
