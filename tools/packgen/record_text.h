// Byte records written as commented fields: the route block, the special records, the
// walker's own records. Unnamed bytes are 0.
//
//   record route_block 190
//     0x00 u16be 0x0101        ; id of the walking pal
//     0x82 u16le 3000 1000 0   ; three values, one after the other
//     0x10 ascii "MEADOW"      ; characters, no terminator
//     0x28 bytes 01 02 03      ; hexadecimal bytes
//     0x30 include owner       ; the bytes of a record defined before
//   end
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/packgen/source_text.h"

struct Record {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string file;
    int line = 0;
};

// Finds the bytes of an earlier record by name (null when there is none).
using RecordLookup = std::function<const std::vector<std::uint8_t>*(const std::string&)>;

// Parses one "record … end" block starting at `at`; returns the index of the next line.
std::size_t parse_record(const std::vector<SourceLine>& lines, std::size_t at, const RecordLookup& lookup,
                         Record& record);
