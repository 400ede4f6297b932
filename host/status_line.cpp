#include "host/status_line.h"

#include <cstdio>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/power_states.h"
#include "frontend/motion_mode.h"
#include "frontend/walker_summary.h"

namespace {

const char* motion_word(i32 motion_mode) {
    if (motion_mode == MOTION_STILL) return "still";
    if (motion_mode == MOTION_RUNNING) return "running";
    return "walking";
}

const char* display_word(const Machine& machine) {
    switch (power_state(machine)) {
    case POWER_DISPLAY_ON: return "display on";
    case POWER_AWAKE: return "display off";
    default: return "asleep";
    }
}

// Hours and minutes, as the page shows them: a walker left alone changes the line once a
// minute, so the window needn't paint every second. The clock fields are BCD.
std::string clock_text(const Machine& machine) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x:%02x", machine.clock_hour, machine.clock_minute);
    return text;
}

}  // namespace

std::string status_first_line(const Machine& machine, const std::string& file_name) {
    // A walker counts nothing before its first walk: the line says what to do instead. A peer's
    // registration gives it an owner, and the walker counts itself registered once a walk starts.
    if (!ram_bit(machine, ram::activity_flags, ACTIVITY_REGISTERED)) {
        if (!summarise_walker(std::vector<u8>(machine.eeprom, machine.eeprom + EEPROM_SIZE)).owner.empty())
            return file_name + " · No walk yet: Infrared > Send on a walk";
        return file_name + " · Not registered: Infrared > Register this walker";
    }
    char counters[64];
    std::snprintf(counters, sizeof counters, " · %u steps · %u W", static_cast<unsigned>(read_be32(machine, ram::today_steps)),
                  static_cast<unsigned>(read_be16(machine, ram::watts)));
    return file_name + counters;
}

std::string status_second_line(const Machine& machine, const FrontState& front) {
    std::string line = clock_text(machine) + " · " + motion_word(machine.motion_mode) + " · " + display_word(machine);
    if (front.catching_up) line += " · catching up";
    if (front.paused) line += " · paused";
    if (front.fast_forward) line += " · fast-forward";
    if (front.muted) line += " · muted";
    return line;
}

std::string device_notice(const Machine& machine, const FrontState& front) {
    if (front.paused) return "Paused";
    if (power_state(machine) != POWER_DISPLAY_ON) return "display off — press a key";
    return "";
}

std::string file_name_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string window_title(const std::string& file_name, i32 motion_mode) {
    std::string title = "Stepwalker - " + file_name;
    if (motion_mode == MOTION_RUNNING) return title + " (running)";
    if (motion_mode != MOTION_STILL) return title + " (walking)";
    return title;
}
