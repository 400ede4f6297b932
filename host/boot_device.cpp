#include "host/boot_device.h"

#include <cstdio>

#include "frontend/state_check.h"
#include "host/eeprom_file.h"

void boot_device(Machine& machine, const std::string& eeprom_path) {
    const StateFile state = state_read_at_opening(eeprom_path);
    const StateCheck check = boot_from_state(machine, state.data(), state.count);
    if (!check.reason.empty())
        std::fprintf(stderr, "%s %s: booting fresh\n", state_path_for(eeprom_path).c_str(), check.reason.c_str());
}
