// The pack as a list of EEPROM writes for a peer to send: one line per run of bytes, in
// address order, never crossing a 128-byte block (the walker's write commands address one
// half-page at a time):
//
//   ADDR BYTE BYTE …        four hexadecimal digits, then up to 128 bytes in hexadecimal
//
// Only the pack areas of the map are listed; the walker's own records (signature, redundant
// records) are the walker's and are not sent.
#pragma once

#include <string>

#include "tools/packgen/walker_image.h"

void write_eeprom_writes(const WalkerImage& image, const std::string& path);
