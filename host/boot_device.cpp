#include "host/boot_device.h"

#include <cstdio>
#include <vector>

#include "firmware/timing/cold_boot.h"
#include "frontend/eeprom_identity.h"
#include "host/file_replace.h"
#include "host/save_state.h"

namespace {

// The cold boot is about to format this image: keep the user's file as it is on disk.
void keep_copy_of_foreign_walker(const Machine& machine, const std::string& eeprom_path) {
    if (!eeprom_is_foreign(machine)) return;
    const std::string backup_path = eeprom_path + ".bak";
    std::vector<u8> bytes;
    if (std::FILE* file = std::fopen(eeprom_path.c_str(), "rb")) {
        u8 chunk[8192];
        std::size_t count;
        while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
        std::fclose(file);
    } else {
        return;  // nothing on disk to keep
    }
    if (replace_file_contents(backup_path, bytes.data(), bytes.size()))
        std::fprintf(stderr, "%s isn't formatted for this ROM: keeping a copy in %s.bak\n", eeprom_path.c_str(),
                     eeprom_path.c_str());
    else
        std::fprintf(stderr, "couldn't save %s\n", backup_path.c_str());
}

void cold_boot_keeping_foreign_walker(Machine& machine, const std::string& eeprom_path) {
    keep_copy_of_foreign_walker(machine, eeprom_path);
    cold_boot(machine);
}

}  // namespace

void boot_device(Machine& machine, const std::string& eeprom_path) {
    const std::string path = state_path_for(eeprom_path);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        cold_boot_keeping_foreign_walker(machine, eeprom_path);
        return;
    }
    std::vector<u8> buffer(STATE_BUFFER_SIZE);
    std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);
    if (is_readable_state(buffer.data(), count)) {
        load_state(machine, buffer.data());
        return;
    }
    std::fprintf(stderr, "%s isn't a save state this version reads: booting fresh\n", path.c_str());
    cold_boot_keeping_foreign_walker(machine, eeprom_path);
}
