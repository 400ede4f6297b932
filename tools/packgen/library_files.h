// The library as files for peers and inspectors, in one folder (build/pack):
//
//   library.txt      what the library holds, one fact per line (format in library_files.cpp)
//   route-N.writes   the EEPROM writes of route N, for every route
//   pal-M.writes     the EEPROM writes of pal M, for every pal
//
// A walk on route N with pal M is route-N.writes together with pal-M.writes; the writes lists
// have the format of demo-walker.writes (eeprom_writes.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/packgen/pack_assets.h"
#include "tools/packgen/walker_image.h"

// Places the walk on route `route` with pal `pal` into the assets' contents, ready for
// build_walker_image. Throws AssetError when either number is not in the library.
void place_walk(PackAssets& assets, int route, int pal);

// Writes library.txt and every route's and pal's writes into `folder` (created when missing).
// Leaves the assets' contents holding the walk on route 1 with pal 1.
void write_library_files(PackAssets& assets, const std::array<std::uint8_t, 8>& signature, const std::string& folder);
