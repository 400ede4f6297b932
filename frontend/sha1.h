// SHA-1 of a byte range, in plain C++ so that every front end (the page too, which has no
// system crypto library) names an EEPROM image by the same 20 bytes.
#pragma once

#include <array>
#include <cstddef>

#include "device/machine.h"

using Sha1Digest = std::array<u8, 20>;

Sha1Digest sha1_of(const u8* bytes, std::size_t count);
