// Loading the readable sources in assets/pack: the font, pictures, masks, texts, message
// lines, sounds and records. Every asset becomes named bytes in the walker's formats, ready to
// be placed by the map; pictures are also kept for the contact sheet.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/packgen/bitmap_font.h"
#include "tools/packgen/library.h"
#include "tools/packgen/melody.h"
#include "tools/packgen/picture.h"

constexpr int MESSAGE_LINE_COUNT = 68;

struct Content {
    std::vector<std::uint8_t> bytes;
    std::string file;  // where it was defined, for messages
    int line = 0;
};

struct PackAssets {
    BitmapFont font;
    MelodyBook melodies;
    std::map<std::string, Content> contents;
    std::vector<Picture> pictures;  // in the order of the sources, for the contact sheet
    Library library;                // items, creatures and routes
};

// Reads every *.txt file of the folder (in name order), then the library's creatures/ and
// routes/ folders. Throws AssetError on any fault.
PackAssets load_pack_assets(const std::string& folder);
