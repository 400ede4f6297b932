/*
 * Stretches a key press in device time: the press sets two deadlines, a release is only noted, and
 * the update clears the bits later.
 */
#include "host/wake_hold.h"

#include "firmware/timing/power_states.h"

void start_wake_hold(WakeHold& hold, const Machine& machine, u8 button) {
    const bool display_on = power_state(machine) == POWER_DISPLAY_ON;
    hold.held |= button;
    hold.released &= static_cast<u8>(~button);
    hold.shortest = machine.now + SHORTEST_PRESS_TICKS;
    // Display on: both deadlines are 3276 ticks away. Display off: the longest is 19660.
    hold.longest = machine.now + (display_on ? SHORTEST_PRESS_TICKS : WAKE_HOLD_TICKS);
}

bool keep_held_after_release(WakeHold& hold, u8 button) {
    if ((hold.held & button) == 0) return false;
    hold.released |= button;
    return true;
}

void update_wake_hold(WakeHold& hold, Machine& machine) {
    if (hold.held == 0) return;
    const bool display_on = power_state(machine) == POWER_DISPLAY_ON;
    if (machine.now < hold.longest && !(display_on && machine.now >= hold.shortest)) return;
    machine.buttons &= static_cast<u8>(~hold.released);
    // Keys still down keep their bits; their release is then immediate.
    hold = WakeHold{};
}
