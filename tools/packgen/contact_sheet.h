// Sheets of the pack's pictures on labelled PNGs, so that people can review the art at a
// glance: the contact sheet of every picture, and the library sheet of the routes and
// creatures a peer can send.
#pragma once

#include <string>

#include "tools/packgen/walker_image.h"

// The pack's own pictures in EEPROM address order, each labelled with its name and address in
// the pack's font, then the library (below). Pictures are drawn `scale` times larger, frames
// side by side.
void write_contact_sheet(const PackAssets& assets, const WalkerImage& image, const std::string& path, int scale);

// The library alone: one labelled block per route (its pictures and names, its creatures and
// items with when they show up) and one per creature (walking and large frames, its name).
void write_library_sheet(const PackAssets& assets, const std::string& path, int scale);
