#include "host/walker_switch.h"

#include <cstdio>
#include <filesystem>

#include "host/boot_device.h"
#include "host/eeprom_file.h"
#include "host/file_dialog.h"
#include "host/host_services.h"
#include "host/save_state.h"

bool switch_walker(Machine& machine, const std::string& current, const std::string& next) {
    std::error_code error;
    if (std::filesystem::is_directory(next, error)) {
        std::fprintf(stderr, "%s is a folder, not a walker's EEPROM file\n", next.c_str());
        return false;
    }
    save_eeprom_file(machine, current);
    save_state_file(machine, current);
    host_set_tone(&machine, 0, 0);
    load_eeprom_file(machine, next);
    boot_device(machine, next);
    return true;
}

std::optional<std::string> ask_for_walker_file() {
    return ask_for_file("Open a Stepwalker EEPROM (64 KB); a new name starts a blank walker",
                        {{"Stepwalker EEPROM (*.bin;*.sav;*.eep)", "*.bin;*.sav;*.eep"}, {"All files", "*.*"}},
                        FileChoice::existing_or_new);
}
