#include "host/boot_device.h"

#include <cstdio>
#include <vector>

#include "firmware/timing/cold_boot.h"
#include "frontend/eeprom_identity.h"
#include "host/save_state.h"

namespace {

BootOutcome boot_fresh(Machine& machine, const std::string& state_path, const char* reason) {
    std::fprintf(stderr, "%s %s: booting fresh\n", state_path.c_str(), reason);
    cold_boot(machine);
    return {};
}

}  // namespace

BootOutcome boot_device(Machine& machine, const std::string& eeprom_path, BootChoice choice) {
    if (choice == BootChoice::reset) {
        cold_boot(machine);
        return {};
    }
    const std::string path = state_path_for(eeprom_path);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        cold_boot(machine);
        return {};
    }
    std::vector<u8> buffer(STATE_BUFFER_SIZE);
    std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);

    if (!eeprom_signature_matches(machine.eeprom, machine.rom_window))
        return boot_fresh(machine, path, "doesn't belong to this EEPROM image");
    switch (check_state(buffer.data(), count, machine.eeprom)) {
    case StateVerdict::usable:
        load_state(machine, buffer.data());
        return {true, state_saved_at(buffer.data(), count)};
    case StateVerdict::other_eeprom:
        return boot_fresh(machine, path, "doesn't belong to this EEPROM image");
    case StateVerdict::unreadable:
        return boot_fresh(machine, path, "isn't a save state this version reads");
    }
    return {};
}
