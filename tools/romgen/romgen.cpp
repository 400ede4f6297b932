// Placeholder until the asset window generator lands: a 48 KB image of zeros.
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: romgen ASSET_DIR OUT.bin\n");
        return 2;
    }
    std::vector<unsigned char> rom(49152, 0);
    for (int i = 0; i < 8; ++i) rom[0xBF98 + i] = static_cast<unsigned char>(0x53 + i);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(rom.data(), 1, rom.size(), out) != rom.size()) return 1;
    return std::fclose(out) == 0 ? 0 : 1;
}
