#include "host/eeprom_file.h"

#include <cstdio>
#include <cstring>

#include "host/file_replace.h"

void load_eeprom_file(Machine& machine, const std::string& path) {
    std::memset(machine.eeprom, 0xFF, sizeof machine.eeprom);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s not found: starting a blank walker\n", path.c_str());
        return;
    }
    std::size_t count = std::fread(machine.eeprom, 1, sizeof machine.eeprom, file);
    std::fclose(file);
    if (count < sizeof machine.eeprom) {
        // The partial read may have stored bytes beyond `count`; only the file's bytes count.
        std::memset(machine.eeprom + count, 0xFF, sizeof machine.eeprom - count);
        std::fprintf(stderr, "%s: only %zu bytes\n", path.c_str(), count);
    }
}

void save_eeprom_file(const Machine& machine, const std::string& path) {
    if (!replace_file_contents(path, machine.eeprom, sizeof machine.eeprom))
        std::fprintf(stderr, "couldn't save %s\n", path.c_str());
}
