/*
 * Carries out the change of walker in a fixed order: check the target, save the current walker,
 * open the other one, silence the tone, boot. An early return hands back the result as filled so
 * far, so the caller reads from it how far the switch got.
 */
#include "host/walker_switch.h"

#include <cstdio>
#include <filesystem>

#include "host/boot_device.h"
#include "host/eeprom_file.h"
#include "host/file_dialog.h"
#include "host/host_services.h"

WalkerSwitch switch_walker(Machine& machine, const std::string& current, const std::string& next,
                           LeaveUnsavedQuestion leave_unsaved, u64 owed_ms) {
    WalkerSwitch result;
    std::error_code error;
    // The error_code form doesn't throw: a path that can't be examined counts as no folder and
    // goes on.
    if (std::filesystem::is_directory(next, error)) {
        std::fprintf(stderr, "%s is a folder, not a walker's EEPROM file\n", next.c_str());
        return result;
    }
    // Must come before the open, after which the machine holds the other walker.
    result.saved = save_walker_files(machine, current, owed_ms);
    result.save_tried = true;
    if (!result.saved.saved && !leave_unsaved(result.saved)) return result;
    // A walker that can't be opened (unreadable, open elsewhere, the ROM) leaves this one running.
    if (!open_eeprom_file(machine, next, true)) return result;
    host_set_tone(&machine, 0, 0);
    result.boot = boot_device(machine, walker_file_path());
    result.opened = true;
    return result;
}

std::optional<std::string> ask_for_walker_file() {
    return ask_for_file("Open a Stepwalker EEPROM (64 KB); a new name starts a blank walker",
                        {{"Stepwalker EEPROM (*.bin;*.sav;*.eep)", "*.bin;*.sav;*.eep"}, {"All files", "*.*"}},
                        FileChoice::existing_or_new);
}
