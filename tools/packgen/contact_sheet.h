// All pictures of the pack on one labelled PNG, so that people can review the art at a glance.
#pragma once

#include <string>

#include "tools/packgen/walker_image.h"

// Pictures are drawn `scale` times larger, frames side by side, each labelled with its name and
// EEPROM address in the pack's own font.
void write_contact_sheet(const PackAssets& assets, const WalkerImage& image, const std::string& path, int scale);
