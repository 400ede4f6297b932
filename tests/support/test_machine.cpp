/*
 * Builds machines for tests around one shared, read-only ROM image. The image is read once, and
 * the program aborts if it is missing or short; each machine then gets its own erased EEPROM and
 * points at the same ROM window.
 */
#include "support/test_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_services.h"

std::string build_path(const std::string& name) { return std::string(STEPWALKER_BUILD_DIR) + "/" + name; }

const std::vector<u8>& open_rom_image() {
    static const std::vector<u8> image = [] {
        std::vector<u8> bytes(49152, 0);
        std::FILE* file = std::fopen(build_path("PWROM.bin").c_str(), "rb");
        if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::fprintf(stderr, "test support: can't read %s\n", build_path("PWROM.bin").c_str());
            std::abort();
        }
        std::fclose(file);
        return bytes;
    }();
    return image;
}

const u8* open_rom_window() { return open_rom_image().data() + ROM_WINDOW_START; }

std::unique_ptr<Machine> make_test_machine() {
    auto machine = std::make_unique<Machine>();  // value-initialised: all zero
    install_host_services(*machine);
    // This points into the machine itself, so a copy of the Machine would still use the original's
    // services.
    machine->host = &machine->services;
    machine->rom_window = open_rom_window();
    std::memset(machine->eeprom, 0xFF, sizeof machine->eeprom);
    return machine;
}
