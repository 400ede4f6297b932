// romgen ASSET_DIR OUT.bin: builds our open 48 KB ROM image from the text assets.
// The image is zero except the asset window 0xBAC6–0xBFFF (see window_map.cpp).
// A mistake in an asset file is reported as "FILE:LINE: what is wrong" and nothing is written.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/romgen/asset_text.h"
#include "tools/romgen/window_builder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: romgen ASSET_DIR OUT.bin\n");
        return 2;
    }
    std::vector<std::uint8_t> rom;
    try {
        rom = build_rom_image(argv[1]);
    } catch (const AssetError& error) {
        if (error.line > 0) {
            std::fprintf(stderr, "%s:%d: %s\n", error.file.c_str(), error.line, error.message.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", error.file.c_str(), error.message.c_str());
        }
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "romgen: can't write %s\n", argv[2]);
        return 1;
    }
    bool written = std::fwrite(rom.data(), 1, rom.size(), out) == rom.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "romgen: can't write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
