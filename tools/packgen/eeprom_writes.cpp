#include "tools/packgen/eeprom_writes.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/packgen/pack_map.h"

void write_eeprom_writes(const WalkerImage& image, const std::string& path) {
    std::vector<const PackArea*> areas;
    for (const PackArea& area : PACK_AREAS) {
        if (area.kind == AreaKind::pack) areas.push_back(&area);
    }
    std::sort(areas.begin(), areas.end(), [](const PackArea* a, const PackArea* b) { return a->address < b->address; });

    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) throw AssetError(path + ": can't write the list of EEPROM writes");
    for (const PackArea* area : areas) {
        unsigned address = area->address;
        unsigned end = area->address + area->size;
        while (address < end) {
            unsigned run_end = std::min(end, (address | 0x7F) + 1);
            std::fprintf(out, "%04X", address);
            for (unsigned a = address; a < run_end; ++a) std::fprintf(out, " %02X", image.eeprom[a]);
            std::fputc('\n', out);
            address = run_end;
        }
    }
    if (std::fclose(out) != 0) throw AssetError(path + ": can't write the list of EEPROM writes");
}
