/*
 * Writes chosen parts of the EEPROM image as text. write_eeprom_writes picks the pack areas from
 * the map and leaves the rest to write_eeprom_ranges, which sorts a copy of the ranges and cuts
 * each into lines.
 */
#include "tools/packgen/eeprom_writes.h"

#include <algorithm>
#include <cstdio>

#include "tools/packgen/pack_map.h"

void write_eeprom_writes(const WalkerImage& image, const std::string& path) {
    EepromRanges ranges;
    for (const PackArea& area : PACK_AREAS) {
        if (area.kind == AreaKind::pack) ranges.emplace_back(area.address, area.address + area.size);
    }
    write_eeprom_ranges(image, ranges, path);
}

void write_eeprom_ranges(const WalkerImage& image, const EepromRanges& ranges, const std::string& path) {
    EepromRanges sorted = ranges;
    std::sort(sorted.begin(), sorted.end());
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) throw AssetError(path + ": can't write the list of EEPROM writes");
    for (const auto& [first, end] : sorted) {
        for (std::uint32_t address = first; address < end;) {
            // Setting the low 7 bits and adding 1 gives the next 128-byte boundary: from 0x0190
            // the run ends at 0x0200, or at the range's end if that comes first.
            std::uint32_t run_end = std::min(end, (address | 0x7F) + 1);
            std::fprintf(out, "%04X", address);
            for (std::uint32_t a = address; a < run_end; ++a) std::fprintf(out, " %02X", image.eeprom[a]);
            std::fputc('\n', out);
            address = run_end;
        }
    }
    // Buffered output may only fail when it is flushed here.
    if (std::fclose(out) != 0) throw AssetError(path + ": can't write the list of EEPROM writes");
}
