// The content pack a peer hands out, held in memory: the registration writes and the demo
// walker's image they make, the font its names are drawn in, and the library of routes and
// pals a walk can bring (the pack folder's library.txt and every route's and pal's writes). Free of files: the front ends
// read the files, or fetch them, and hand their text here.
//
// library.txt holds one fact per line (packgen writes it; its header comment gives the
// format): items and creatures with their names, the pals, and each route with its label,
// variant, picture, creatures and items. A walk on route N with pal M is the route's writes
// together with the pal's.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "device/machine.h"
#include "frontend/name_picture.h"
#include "peer/walker_setup.h"

constexpr std::size_t PACK_ROUTE_PICTURE_BYTES = 192;   // 32×24 in the walker's picture format
constexpr std::size_t PACK_WALK_PICTURE_BYTES = 384;    // two frames 32×24

struct PackItem {
    u16 id = 0;
    std::string name;
};

struct PackCreature {
    u16 id = 0;
    std::string name;
    std::vector<u8> walk;  // both walking frames, PACK_WALK_PICTURE_BYTES, facing left
};

struct PackPal {
    int number = 0;
    u16 creature = 0;  // the id of the creature that walks
    int level = 0;
    int cheer = 0;
};

struct PackRouteCreature {
    u16 id = 0;
    int level = 0;
    int steps = 0;   // today's steps before it can show up
    int chance = 0;  // in percent
};

struct PackRouteItem {
    u16 id = 0;
    int steps = 0;
    int chance = 0;
};

struct PackRoute {
    int number = 0;
    std::string name;
    std::string label;    // as the route block and the journal carry it
    std::string variant;  // the variant route's name
    std::vector<u8> picture;  // PACK_ROUTE_PICTURE_BYTES
    std::array<PackRouteCreature, 3> creatures{};
    std::array<PackRouteItem, 10> items{};  // rarest first
};

struct ContentLibrary {
    std::vector<PackItem> items;
    std::vector<PackCreature> creatures;
    std::vector<PackPal> pals;      // by number, 1, 2, …
    std::vector<PackRoute> routes;  // by number, 1, 2, …

    const PackRoute* route(int number) const;
    const PackPal* pal(int number) const;
    const PackCreature* creature(u16 id) const;
    const PackItem* item(u16 id) const;
    // A route or pal by its number ("5") or its name, ignoring case ("cinder ridge", "Cobblecat").
    const PackRoute* find_route(const std::string& number_or_name) const;
    const PackPal* find_pal(const std::string& number_or_name) const;
};

struct ContentPack {
    std::vector<EepromRun> registration;  // demo-walker.writes
    std::vector<u8> image;                // demo-walker.bin, 65536 bytes
    ContentLibrary library;
    std::map<int, std::vector<EepromRun>> route_writes;  // route-N.writes by N
    std::map<int, std::vector<EepromRun>> pal_writes;    // pal-M.writes by M
    PackFont font;                                       // pack/font.txt: the names a user types are drawn in it

    // The writes of a walk on route `route` with pal `pal`, in address order; empty when the
    // pack lacks either.
    std::vector<EepromRun> walk_writes(int route, int pal) const;
};

// Reads library.txt. False with "line N: what is wrong" on a line it can't read, a fact that
// names a route, pal or creature the file doesn't hold, or routes and pals not numbered 1, 2, ….
bool parse_content_library(const std::string& text, ContentLibrary& library, std::string& error);


