/*
 * Converts the host's button bits into the firmware's, then finds new presses by comparing them
 * with the previous pass. A new press restarts the display timeout, and a long enough centre hold
 * switches the display on.
 */
#include "firmware/timing/button_sampling.h"

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/power_states.h"

namespace {
constexpr u8 FIRMWARE_CENTRE = 0x02;  // the firmware's right button is 0x08, the host's 0x10
constexpr u8 FIRMWARE_RIGHT = 0x08;
}  // namespace

void sample_buttons(Machine& machine) {
    u8 host = machine.host_buttons;
    u8 centre = 0;
    if (host & HOST_BUTTON_CENTRE) {
        centre = FIRMWARE_CENTRE;
        // The hold counts only while waking is armed, and releasing the centre button sets it back
        // to 0.
        if (ram_read(machine, ram::centre_wake_armed) != 0)
            device_write(machine, ram::centre_hold_count, static_cast<u8>(ram_read(machine, ram::centre_hold_count) + 1));
    } else {
        device_write(machine, ram::centre_hold_count, 0);
    }
    // The press that woke the walker counts as a centre press of this pass.
    if (ram_bit(machine, ram::system_flags, SYSTEM_WAKE_PRESS_PENDING)) {
        clear_ram_bits(machine, ram::system_flags, SYSTEM_WAKE_PRESS_PENDING);
        centre = FIRMWARE_CENTRE;
    }

    u8 down = static_cast<u8>(centre | (host & HOST_BUTTON_LEFT) | ((host >> 1) & FIRMWARE_RIGHT));
    // Only buttons that were up in the last pass remain: 0x06 now after 0x04 before gives 0x02.
    u8 pressed = static_cast<u8>(down & ~ram_read(machine, ram::buttons_previous));
    device_write(machine, ram::buttons_down, down);
    device_write(machine, ram::buttons_pressed, pressed);
    device_write(machine, ram::buttons_previous, down);

    bool display_on = power_state(machine) == POWER_DISPLAY_ON;
    if (pressed != 0) {
        device_write(machine, ram::sample_index, 0);
        device_write(machine, ram::display_timeout, 90);
        // buttons_previous keeps the press, so holding the button on does not count as a new one
        // later.
        if (!display_on) device_write(machine, ram::buttons_pressed, 0);  // a press in the dark only wakes
    }
    if (ram_read(machine, ram::centre_hold_count) >= CENTRE_HOLD_TO_WAKE && !display_on) switch_display_on(machine);
}
