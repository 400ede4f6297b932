/*
 * Moves the walker between its power states by rewriting two bits of activity_flags, and changes
 * what belongs to each state along with them: sampling, the quarter event, the timeouts and the
 * LCD's power-save mode. The other flags in that byte are shared with the rest of the firmware and
 * are kept. A move takes effect at once and does not check which state it starts from, so the
 * caller picks the right moment.
 */
#include "firmware/timing/power_states.h"

#include <cstdlib>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/timing/melody_player.h"
#include "firmware/timing/time_base.h"

namespace {

constexpr u8 LCD_LEAVE_POWER_SAVE = 0xE1;
constexpr u8 LCD_ENTER_POWER_SAVE = 0xA9;
constexpr int MOTION_WAKE_THRESHOLD = 30;

int sample_difference(const Machine& machine, u16 ring, u8 index, u8 previous) {
    // Samples are signed bytes, so 0xFF and 0x01 lie 2 apart, not 254.
    int now = static_cast<i8>(ram_read(machine, static_cast<u16>(ring + index)));
    int before = static_cast<i8>(ram_read(machine, static_cast<u16>(ring + previous)));
    return std::abs(now - before);
}

}  // namespace

u8 power_state(const Machine& machine) { return (ram_read(machine, ram::activity_flags) & ACTIVITY_POWER_STATE_MASK) >> 3; }

void set_power_state(Machine& machine, u8 state) {
    u8 flags = ram_read(machine, ram::activity_flags);
    // State 2 becomes 0x10 in the byte; masking with 3 keeps a larger value from spilling into the
    // neighbouring flags.
    device_write(machine, ram::activity_flags, static_cast<u8>((flags & ~ACTIVITY_POWER_STATE_MASK) | ((state & 3) << 3)));
}

void start_sampling(Machine& machine) {
    // A repeated call leaves the pending sample time alone, so the sampling rhythm does not slip.
    if (machine.sampling_enabled == 0) machine.next_sample = machine.now + SAMPLE_PERIOD_TICKS;
    machine.sampling_enabled = 1;
}

void test_motion_wake(Machine& machine) {
    u8 index = ram_read(machine, ram::sample_index);
    // The ring has 64 places, so the sample before index 0 is at 63.
    u8 previous = static_cast<u8>((index - 1) & 63);
    int difference = sample_difference(machine, ram::samples_x, index, previous) +
                     sample_difference(machine, ram::samples_y, index, previous) +
                     sample_difference(machine, ram::samples_z, index, previous);
    if (difference <= MOTION_WAKE_THRESHOLD) return;
    start_sampling(machine);
    set_power_state(machine, POWER_AWAKE);
    machine.event_mask |= CLOCK_EVENT_QUARTER;
    device_write(machine, ram::awake_timeout, 30);
    clear_ram_bits(machine, ram::system_flags, SYSTEM_WINDOW_HAD_STEPS);
}

void switch_display_on(Machine& machine) {
    device_write(machine, ram::display_timeout, 60);
    device_write(machine, ram::awake_timeout, 90);
    // This must read the state before the next line overwrites it; only a start from sleep
    // restarts the sample ring.
    if (power_state(machine) == POWER_ASLEEP) device_write(machine, ram::sample_index, 0);
    set_power_state(machine, POWER_DISPLAY_ON);
    machine.event_mask |= CLOCK_EVENT_QUARTER;
    lcd_command(machine.lcd, LCD_LEAVE_POWER_SAVE);
    set_ram_bits(machine, ram::activity_flags, ACTIVITY_WALK_EVENT_DUE);
}

void switch_display_off(Machine& machine) {
    lcd_command(machine.lcd, LCD_ENTER_POWER_SAVE);
    set_power_state(machine, POWER_AWAKE);
    device_write(machine, ram::centre_wake_armed, 0);
    device_write(machine, ram::centre_hold_count, 0);
}

void fall_asleep(Machine& machine) {
    stop_sound_timer(machine);
    machine.sampling_enabled = 0;
    machine.event_mask &= static_cast<u8>(~CLOCK_EVENT_QUARTER);
    set_power_state(machine, POWER_ASLEEP);
}
