// The program's entry: options, the user data folder, the ROM, the EEPROM image, the host's
// services and the infrared link, then either the headless runner or the window.
#include <SDL.h>

#include <cstdio>
#include <optional>
#include <string>

#include "host/command_line.h"
#include "host/eeprom_file.h"
#include "host/headless_runner.h"
#include "host/host_services.h"
#include "host/interactive_loop.h"
#include "host/ir_link.h"
#include "host/rom_check.h"
#include "host/stop_signals.h"
#include "host/walker_switch.h"

namespace {

// The one machine of the run: static storage, zero at start, never freed.
Machine machine;
u8 rom_window[ROM_WINDOW_SIZE];

constexpr std::size_t MAX_INSTALLED_PATH = 1023;

struct UserDataFolder {
    std::string folder;          // ends in a separator; empty when the platform gives none
    std::string installed_path;  // folder + "PWROM.bin", or empty
};

UserDataFolder ask_for_user_data_folder() {
    UserDataFolder result;
    if (char* folder = SDL_GetPrefPath(nullptr, "stepwalker")) {
        result.folder = folder;
        result.installed_path = (result.folder + "PWROM.bin").substr(0, MAX_INSTALLED_PATH);
        SDL_free(folder);
    }
    return result;
}

// A start that fails once the walker is open leaves no blank file behind for a new name.
int leave_without_a_walker() {
    remove_unsaved_new_walker_file();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* program_name = argc > 0 ? argv[0] : "stepwalker";
    CommandLine options = parse_command_line(argc, argv);
    if (options.show_help) {
        print_help(stdout, program_name);
        return 0;
    }
    if (options.show_version) {
        print_version(stdout);
        return 0;
    }
    const bool headless = options.headless_seconds > 0;
    if (!headless && !window_scale_is_usable(options.scale)) return 1;
    catch_stop_signals();

    UserDataFolder data = ask_for_user_data_folder();
    RomSearch search{options.rom_path, data.installed_path, data.folder, !headless};
    if (!find_and_install_rom(search, rom_window)) return 1;
    machine.rom_window = rom_window;

    std::optional<std::string> eeprom_path = options.eeprom_path;
    if (!eeprom_path && !headless) eeprom_path = ask_for_walker_file();
    if (!eeprom_path) {
        print_usage(stderr, program_name);
        return 1;
    }

    if (!open_eeprom_file(machine, *eeprom_path, !headless)) return 1;
    install_host_services(machine);
    if (options.ir_link && !open_ir_link(machine, *options.ir_link)) return leave_without_a_walker();

    // From here on the walker is saved where its file really is (a link's target).
    const std::string walker_path = walker_file_path();
    const BootChoice boot = options.reset ? BootChoice::reset : BootChoice::restore_state;
    if (options.reset)
        std::printf("Resetting %s: the walker starts afresh from its EEPROM, without its save state\n",
                    eeprom_path->c_str());
    if (headless)
        return run_headless(machine, options.headless_seconds, options.script, options.shot_path, walker_path, boot);
    int status = run_interactive(machine, options.scale, walker_path, boot);
    return status == 0 ? 0 : leave_without_a_walker();
}
