// Builds the 48 KB ROM image from the asset folder: zero everywhere except the asset
// window, which is filled area by area as the window map says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Throws AssetError for any mistake in the asset files.
std::vector<std::uint8_t> build_rom_image(const std::string& asset_dir);
