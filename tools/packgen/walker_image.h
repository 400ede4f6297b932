// Placing the pack into a 65536-byte EEPROM image by the map, with the walker's own records.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/packgen/pack_assets.h"

struct WalkerImage {
    std::vector<std::uint8_t> eeprom;              // 65536 bytes
    std::map<std::string, std::uint16_t> placed;  // content name → its first address
};

// The eight bytes at ROM 0xBF98–0xBF9F that a formatted walker carries at EEPROM 0x0000.
std::array<std::uint8_t, 8> read_rom_signature(const std::string& rom_path);

// Fills every area of the map (throws AssetError when a content is missing, has the wrong
// size, is unused, or when the route's records are inconsistent).
WalkerImage build_walker_image(PackAssets& assets, const std::array<std::uint8_t, 8>& signature);

// Record checksum of the walker: 1 + the sum of the bytes, mod 256.
std::uint8_t record_sum(const std::vector<std::uint8_t>& bytes);
