/*
 * Starts a machine from its saved state or cold, and passes on the save time only when the state
 * was restored.
 */
#include "host/boot_device.h"

#include <cstdio>

#include "firmware/timing/cold_boot.h"
#include "frontend/state_check.h"
#include "host/eeprom_file.h"

BootOutcome boot_device(Machine& machine, const std::string& eeprom_path, BootChoice choice) {
    if (choice == BootChoice::reset) {
        cold_boot(machine);
        return {};
    }
    const StateFile state = state_read_at_opening(eeprom_path);
    const StateCheck check = boot_from_state(machine, state.data(), state.count);
    if (!check.reason.empty())
        std::fprintf(stderr, "%s %s: booting fresh\n", state_path_for(eeprom_path).c_str(), check.reason.c_str());
    // No cold_boot call is needed here: boot_from_state has already started the machine cold when
    // it turns a state down.
    if (check.verdict != StateVerdict::usable) return {};
    return {true, state_saved_at(state.data(), state.count)};
}
