// The content a peer hands out, held in memory: the pages a registration writes into a walker,
// the demo walker's image whose records a registration copies, and what a walk brings. Each
// front end reads the pack's files in its own way (the desktop from its share folder, the page
// from its server) and hands their contents here.
#pragma once

#include <string>
#include <vector>

#include "device/machine.h"
#include "frontend/name_picture.h"
#include "peer/walker_setup.h"

struct ContentPack {
    std::vector<EepromRun> registration;  // the pack's pages (demo-walker.writes)
    std::vector<u8> image;                // the demo walker (demo-walker.bin), 65536 bytes
    PackFont font;                        // the font its names are drawn in (font.txt)
};

// From the texts of demo-walker.writes and font.txt and the bytes of demo-walker.bin; false
// with a one-line reason when one is unusable.
bool make_content_pack(const std::string& registration_writes, std::vector<u8> demo_walker, const std::string& font_text,
                       ContentPack& pack, std::string& error);

// Whether the pack holds this route and pal (numbered from 1).
bool pack_has_walk(const ContentPack& pack, int route, int pal);
// The EEPROM runs a walk on `route` with `pal` brings: the route area and the visit record,
// written to their staging areas before the walk starts.
std::vector<EepromRun> walk_writes(const ContentPack& pack, int route, int pal);
