// The compressed form in which a peer may send a 128-byte EEPROM page (commands 0x00/0x80):
// a 4-byte header whose byte 1 is the output count, then groups of eight items under a flag
// byte (most significant bit first): 0 a literal byte, 1 a copy of (b0 >> 4) + 3 bytes from
// b1 + 1 bytes back, which may overlap its own output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The payload for `count` bytes (1–255; a page is 128). Greedy longest matches.
std::vector<std::uint8_t> compress_page(const std::uint8_t* bytes, std::size_t count);
