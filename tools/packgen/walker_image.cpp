/*
 * Assembles the EEPROM image by walking PACK_AREAS: for each area the contents it names are
 * joined, a record area gets its checksum, and the result must fill the area exactly. The owner of
 * each address is tracked so that two areas cannot claim the same byte, and the used names are
 * tracked so that a content the map leaves out is reported too. The ROM signature enters as one
 * more content, so it has to be read before the build. Shared areas add no bytes; they are only
 * checked to lie inside an area that holds the same content.
 */
#include "tools/packgen/walker_image.h"

#include <fstream>
#include <set>
#include <sstream>

#include "tools/packgen/pack_map.h"
#include "tools/packgen/walk_contents.h"

namespace {

constexpr std::size_t ROM_SIZE = 49152;
constexpr std::size_t ROM_SIGNATURE_AT = 0xBF98;

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// Splits at whitespace; the order of the names is the order of their bytes in the area.
std::vector<std::string> content_names(const char* content) {
    std::istringstream words(content);
    std::vector<std::string> names;
    for (std::string name; words >> name;) names.push_back(name);
    return names;
}

// Compares the whole content string, so a shared area must spell the same list of names. The first
// match in map order is used, and null means there is none.
const PackArea* containing_area(const PackArea& shared) {
    for (const PackArea& area : PACK_AREAS) {
        if (area.kind != AreaKind::shared && std::string(area.content) == shared.content) return &area;
    }
    return nullptr;
}

// Item ids must be distinct and non-zero, creature ids non-zero: the screens find names and
// the lists find slots by these ids.
void check_route_block(const Content& route) {
    using namespace route_block;
    if (route.bytes.size() != SIZE) return;  // the size check reports this
    std::set<unsigned> ids;
    for (int i = 0; i < ROUTE_ITEMS; ++i) {
        // Ids are stored high byte first: 01 2C reads as 0x012C.
        unsigned id = route.bytes[ITEM_IDS + 2 * i] << 8 | route.bytes[ITEM_IDS + 2 * i + 1];
        if (id == 0) fail_at(route.file, route.line, "route item " + std::to_string(i) + " has id 0");
        if (!ids.insert(id).second) fail_at(route.file, route.line, "route item " + std::to_string(i) + " repeats id " + hex4(id));
    }
    for (int c = 0; c < ROUTE_CREATURES; ++c) {
        if (route.bytes[CREATURES + RECORD_SIZE * c] == 0 && route.bytes[CREATURES + RECORD_SIZE * c + 1] == 0) {
            fail_at(route.file, route.line, "route creature " + std::to_string(c) + " has id 0");
        }
    }
}

}  // namespace

// The sum starts at 1, so a record of zeros gives 1, not 0; FF 02 gives 1 + 255 + 2 = 258, stored
// as 2.
std::uint8_t record_sum(const std::vector<std::uint8_t>& bytes) {
    unsigned sum = 1;
    for (std::uint8_t byte : bytes) sum += byte;
    return static_cast<std::uint8_t>(sum);
}

std::array<std::uint8_t, 8> read_rom_signature(const std::string& rom_path) {
    std::ifstream in(rom_path, std::ios::binary);
    std::vector<char> rom(ROM_SIZE);
    // A shorter file fails here; of a longer one only the first 49152 bytes are read.
    if (!in.read(rom.data(), static_cast<std::streamsize>(rom.size()))) {
        throw AssetError(rom_path + ": can't read a 49152-byte ROM image");
    }
    std::array<std::uint8_t, 8> signature{};
    for (std::size_t i = 0; i < signature.size(); ++i) signature[i] = static_cast<std::uint8_t>(rom[ROM_SIGNATURE_AT + i]);
    return signature;
}

WalkerImage build_walker_image(PackAssets& assets, const std::array<std::uint8_t, 8>& signature) {
    assets.contents["rom_signature"] = Content{std::vector<std::uint8_t>(signature.begin(), signature.end()), "PWROM.bin", 0};
    if (assets.contents.count("route_block")) check_route_block(assets.contents["route_block"]);

    WalkerImage image;
    image.eeprom.assign(0x10000, 0x00);
    std::vector<const PackArea*> owner(0x10000, nullptr);
    std::set<std::string> used;

    for (const PackArea& area : PACK_AREAS) {
        if (area.kind == AreaKind::shared) {
            const PackArea* outer = containing_area(area);
            if (!outer || area.address < outer->address || area.address + area.size > outer->address + outer->size) {
                throw AssetError("pack map: the shared area at " + hex4(area.address) + " lies in no area of its content");
            }
            continue;
        }
        std::vector<std::uint8_t> bytes;
        const Content* last = nullptr;
        for (const std::string& name : content_names(area.content)) {
            auto found = assets.contents.find(name);
            if (found == assets.contents.end()) {
                throw AssetError("pack map: nothing named '" + name + "' for the area at " + hex4(area.address));
            }
            used.insert(name);
            // A name placed in several areas keeps the address of the first. bytes.size() is the
            // offset within the area: after a 0x100-byte content at 0x8000, the next one is at
            // 0x8100.
            if (!image.placed.count(name)) image.placed[name] = static_cast<std::uint16_t>(area.address + bytes.size());
            bytes.insert(bytes.end(), found->second.bytes.begin(), found->second.bytes.end());
            last = &found->second;
        }
        // Added before the size check, so a record's area counts its checksum: 15 content bytes
        // fill an area of 16.
        if (area.kind == AreaKind::record) bytes.push_back(record_sum(bytes));
        if (bytes.size() != area.size) {
            fail_at(last->file, last->line, std::string(area.content) + " gives " + std::to_string(bytes.size()) +
                                                " bytes, its area at " + hex4(area.address) + " holds " +
                                                std::to_string(area.size));
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::size_t address = area.address + i;
            // owner keeps the area and not just a flag, so the message can name both.
            if (owner[address]) {
                throw AssetError("pack map: the areas at " + hex4(owner[address]->address) + " and " + hex4(area.address) +
                                 " overlap");
            }
            owner[address] = &area;
            image.eeprom[address] = bytes[i];
        }
    }
    for (const auto& [name, content] : assets.contents) {
        if (!used.count(name)) fail_at(content.file, content.line, "'" + name + "' is not placed by the pack map");
    }
    return image;
}
