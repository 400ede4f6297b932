#include "frontend/content_pack.h"

namespace {
constexpr std::size_t EEPROM_BYTES = 0x10000;
}  // namespace

bool make_content_pack(const std::string& registration_writes, std::vector<u8> demo_walker, const std::string& font_text,
                       ContentPack& pack, std::string& error) {
    std::string why;
    if (!parse_eeprom_writes(registration_writes, pack.registration, why)) {
        error = "the content pack's demo-walker.writes is damaged: " + why;
        return false;
    }
    if (demo_walker.size() != EEPROM_BYTES) {
        error = "the content pack's demo-walker.bin is not a 65536-byte walker";
        return false;
    }
    pack.image = std::move(demo_walker);
    return parse_pack_font(font_text, pack.font, error);
}

bool pack_has_walk(const ContentPack&, int route, int pal) { return route == 1 && pal == 1; }

std::vector<EepromRun> walk_writes(const ContentPack& pack, int, int) {
    std::vector<EepromRun> walk = runs_inside(pack.registration, ROUTE_AREA, ROUTE_AREA_END);
    for (EepromRun& run : runs_inside(pack.registration, VISIT_AREA, VISIT_AREA_END)) walk.push_back(std::move(run));
    return walk;
}
