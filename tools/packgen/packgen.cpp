// packgen: builds our open content pack and the demo walker from the readable sources in
// assets/pack.
//
//   packgen [--contact-sheet FILE.png] [--library-sheet FILE.png] [--scale N] [--library DIR]
//           ASSET_DIR ROM.bin OUT.bin WRITES.txt
//
// OUT.bin is the 65536-byte EEPROM image of a formatted, registered walker whose pal (pal 1)
// walks route 1; WRITES.txt the same content as a list of EEPROM writes (format in
// eeprom_writes.h). --library writes the library's description and every route's and pal's
// writes into DIR (library_files.h). A malformed asset stops with "FILE:LINE: what is wrong"
// and status 1.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/packgen/contact_sheet.h"
#include "tools/packgen/eeprom_writes.h"
#include "tools/packgen/library_files.h"
#include "tools/packgen/pack_assets.h"
#include "tools/packgen/walker_image.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: packgen [--contact-sheet FILE.png] [--library-sheet FILE.png] [--scale N] [--library DIR]\n"
                 "               ASSET_DIR ROM.bin OUT.bin WRITES.txt\n");
    return 2;
}

void write_image(const WalkerImage& image, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.eeprom.data()), static_cast<std::streamsize>(image.eeprom.size()));
    if (!out) throw AssetError(path + ": can't write the EEPROM image");
}

}  // namespace

int main(int argc, char** argv) {
    std::string sheet_path, library_sheet_path, library_folder;
    int scale = 2;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--contact-sheet" && i + 1 < argc) {
            sheet_path = argv[++i];
        } else if (arg == "--library-sheet" && i + 1 < argc) {
            library_sheet_path = argv[++i];
        } else if (arg == "--library" && i + 1 < argc) {
            library_folder = argv[++i];
        } else if (arg == "--scale" && i + 1 < argc) {
            scale = std::atoi(argv[++i]);
            if (scale < 1 || scale > 8) return usage();
        } else if (arg.rfind("--", 0) == 0) {
            return usage();
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 4) return usage();
    try {
        PackAssets assets = load_pack_assets(paths[0]);
        std::array<std::uint8_t, 8> signature = read_rom_signature(paths[1]);
        place_walk(assets, 1, 1);
        WalkerImage image = build_walker_image(assets, signature);
        write_image(image, paths[2]);
        write_eeprom_writes(image, paths[3]);
        if (!library_folder.empty()) write_library_files(assets, signature, library_folder);
        if (!sheet_path.empty()) write_contact_sheet(assets, image, sheet_path, scale);
        if (!library_sheet_path.empty()) write_library_sheet(assets, library_sheet_path, scale);
    } catch (const AssetError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
