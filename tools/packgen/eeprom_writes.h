// The pack as lists of EEPROM writes for a peer to send: one line per run of bytes, in
// address order, never crossing a 128-byte block (the walker's write commands address one
// half-page at a time):
//
//   ADDR BYTE BYTE …        four hexadecimal digits, then up to 128 bytes in hexadecimal
//
// The registration list holds the pack areas of the map; the walker's own records (signature,
// redundant records) are the walker's and are not sent. A walk's lists hold the bytes of its
// route or its pal (WALK_RANGES in pack_map.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/packgen/walker_image.h"

// Address ranges [first, end).
using EepromRanges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

void write_eeprom_writes(const WalkerImage& image, const std::string& path);
void write_eeprom_ranges(const WalkerImage& image, const EepromRanges& ranges, const std::string& path);
