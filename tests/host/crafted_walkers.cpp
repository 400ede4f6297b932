/*
 * Makes walker files by running the firmware in process: the demo walker is booted, ticked into
 * the wanted situation and written out with a chosen save time. The last function works on
 * finished state bytes and cuts out the record of that time.
 */
#include "crafted_walkers.h"

#include <ctime>

#include <cstring>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/timing/step_detection.h"
#include "firmware/timing/time_base.h"
#include "host/save_state.h"
#include "host/wall_clock.h"
#include "program_run.h"
#include "support/golden_frames.h"
#include "support/test_machine.h"

namespace {

constexpr std::int64_t UNIX_TO_WALKER_EPOCH = 946684800;  // 2000-01-01 in Unix seconds
constexpr u64 DAY_MS = 86400000;

// The demo contents go in before the cold boot, so the boot already finds them.
std::unique_ptr<Machine> booted_demo_walker() {
    auto machine = make_test_machine();
    load_demo_walker(*machine);
    cold_boot(*machine);
    return machine;
}

void write_walker(Machine& machine, const std::string& eeprom_path, u64 saved_at_ms) {
    write_file(eeprom_path, std::vector<u8>(machine.eeprom, machine.eeprom + EEPROM_SIZE));
    write_file(state_path_for(eeprom_path), state_file_bytes(machine, saved_at_ms));
}

}  // namespace

void write_walker_on_motion_test(const std::string& eeprom_path) {
    auto machine = booted_demo_walker();
    firmware_tick(*machine, 1000);
    start_motion_test(*machine);
    set_screen_state(*machine, screen::motion_test);
    // Three more seconds of ticks, so the state is saved with the test under way.
    for (int i = 0; i < 30; ++i) firmware_tick(*machine, 100);
    write_walker(*machine, eeprom_path, wall_clock_ms());
}

u32 walker_clock_at(std::int64_t unix_seconds) {
    std::time_t time = static_cast<std::time_t>(unix_seconds);
    std::tm local{};
    localtime_r(&time, &local);
    // tm_gmtoff is the local offset from UTC at that very moment, summer time included. At one
    // hour east, 946684800 gives 3600.
    return static_cast<u32>(unix_seconds + local.tm_gmtoff - UNIX_TO_WALKER_EPOCH);
}

u64 write_walker_saved_days_ago(const std::string& eeprom_path, int days) {
    auto machine = booted_demo_walker();
    for (int i = 0; i < 200; ++i) firmware_tick(*machine, 1000);  // asleep
    const u64 saved_at_ms = wall_clock_ms() - days * DAY_MS;
    const u32 clock = walker_clock_at(static_cast<std::int64_t>(saved_at_ms / 1000));
    // The count in RAM and the clock behind set_clock get the same second, so the saved state
    // doesn't hold two different times.
    write_be32(*machine, ram::clock_seconds, clock);
    set_clock(*machine, clock);
    write_walker(*machine, eeprom_path, saved_at_ms);
    return saved_at_ms;
}

std::vector<u8> without_saved_at(std::vector<u8> state) {
    const u8* body = find_state_record(state.data(), state.size(), STATE_SAVED_AT_TAG);
    if (body == nullptr) return state;
    // The body pointer lies just past the tag, so stepping back by the tag's size finds the start
    // of the record. STATE_SAVED_AT_SIZE is counted from there and so includes the tag.
    const std::size_t start = static_cast<std::size_t>(body - state.data()) - sizeof STATE_SAVED_AT_TAG;
    state.erase(state.begin() + static_cast<std::ptrdiff_t>(start),
                state.begin() + static_cast<std::ptrdiff_t>(start + STATE_SAVED_AT_SIZE));
    return state;
}
