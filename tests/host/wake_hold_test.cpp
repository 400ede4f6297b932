/*
 * Checks that a key tapped between two firmware passes stays pressed long enough for the walker to
 * notice it. The tests put a machine to sleep, press a button through tap or directly, then run
 * firmware ticks, mostly alternating with update_wake_hold as the window loop does, and look at
 * the power state and the buttons left. Time is counted in device ticks, 32768 a second.
 */
#include <gtest/gtest.h>

#include <memory>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/firmware_tick.h"
#include "firmware/timing/power_states.h"
#include "host/wake_hold.h"
#include "support/test_machine.h"

namespace {

// A registered walker left alone until its display is off and it sleeps.
std::unique_ptr<Machine> sleeping_walker() {
    auto machine = make_test_machine();
    cold_boot(*machine);
    set_ram_bits(*machine, ram::activity_flags, ACTIVITY_REGISTERED);
    for (int ms = 0; ms < 200 * 1000; ms += 10) firmware_tick(*machine, 10);
    return machine;
}

// The window's passes: a tick of `step_ms`, then the hold's check, for `total_ms`.
void run_passes(Machine& machine, WakeHold& hold, int total_ms, int step_ms) {
    // The tick comes first, so the hold sees the power state this very pass reached; 1500 ms in
    // steps of 250 are six passes.
    for (int ms = 0; ms < total_ms; ms += step_ms) {
        firmware_tick(machine, static_cast<u32>(step_ms));
        update_wake_hold(hold, machine);
    }
}

// A key down and, before the walker's next pass, up again: what a tap looks like to the loop.
void tap(Machine& machine, WakeHold& hold, u8 button) {
    // The button is in machine.buttons before the hold starts. On release the hold may keep it,
    // and then update_wake_hold has to clear the bit later; otherwise it's cleared here, before a
    // tick has seen it.
    machine.buttons |= button;
    start_wake_hold(hold, machine, button);
    if (!keep_held_after_release(hold, button)) machine.buttons &= static_cast<u8>(~button);
}

TEST(WakeHold, ATapOfTheCentreButtonWakesASleepingWalker) {
    // The loop's pass lengths: short while a key is held, a quarter second when idle.
    for (int step_ms : {10, 20, 250}) {
        SCOPED_TRACE(step_ms);
        auto machine = sleeping_walker();
        ASSERT_EQ(power_state(*machine), POWER_ASLEEP);
        WakeHold hold;
        tap(*machine, hold, HOST_BUTTON_CENTRE);
        run_passes(*machine, hold, 1500, step_ms);
        EXPECT_EQ(power_state(*machine), POWER_DISPLAY_ON);
        EXPECT_FALSE(wake_hold_active(hold));
        EXPECT_EQ(machine->buttons, 0) << "the tapped key is let go once the display is on";
    }
}

TEST(WakeHold, WithoutTheHoldATapLeavesTheDisplayOff) {
    auto machine = sleeping_walker();
    machine->buttons |= HOST_BUTTON_CENTRE;
    // A single 10 ms tick sees the button, which is too short to wake the walker.
    firmware_tick(*machine, 10);
    machine->buttons = 0;
    for (int ms = 0; ms < 1500; ms += 10) firmware_tick(*machine, 10);
    EXPECT_NE(power_state(*machine), POWER_DISPLAY_ON);
}

TEST(WakeHold, ASideButtonInTheDarkIsLetGoAfterAtMostSixTenthsOfASecond) {
    auto machine = sleeping_walker();
    WakeHold hold;
    tap(*machine, hold, HOST_BUTTON_LEFT);
    // The loop below also stops at twice the hold, so a hold that never ends fails the test
    // instead of hanging it.
    const u64 pressed_at = machine->now;
    while (wake_hold_active(hold) && machine->now < pressed_at + 2 * WAKE_HOLD_TICKS) run_passes(*machine, hold, 10, 10);
    EXPECT_FALSE(wake_hold_active(hold));
    EXPECT_GE(machine->now, pressed_at + WAKE_HOLD_TICKS);
    // 32768 / 50 is 655 ticks or 20 ms, room for two passes of 10 ms, since the hold can end only
    // at a pass.
    EXPECT_LT(machine->now, pressed_at + WAKE_HOLD_TICKS + 32768 / 50);
    EXPECT_EQ(machine->buttons, 0);
    EXPECT_NE(power_state(*machine), POWER_DISPLAY_ON) << "only the centre button wakes the walker";
}

TEST(WakeHold, WithTheDisplayOnATapLastsOneTenthOfASecond) {
    auto machine = sleeping_walker();
    WakeHold hold;
    tap(*machine, hold, HOST_BUTTON_CENTRE);
    run_passes(*machine, hold, 1500, 10);
    ASSERT_EQ(power_state(*machine), POWER_DISPLAY_ON);

    tap(*machine, hold, HOST_BUTTON_RIGHT);
    const u64 pressed_at = machine->now;
    EXPECT_EQ(machine->buttons, HOST_BUTTON_RIGHT);
    while (wake_hold_active(hold)) run_passes(*machine, hold, 10, 10);
    EXPECT_GE(machine->now, pressed_at + SHORTEST_PRESS_TICKS);
    EXPECT_LT(machine->now, pressed_at + WAKE_HOLD_TICKS);
    EXPECT_EQ(machine->buttons, 0);
}

TEST(WakeHold, AKeyStillDownStaysDownWhenTheHoldEnds) {
    auto machine = sleeping_walker();
    WakeHold hold;
    machine->buttons |= HOST_BUTTON_CENTRE;
    // No release is reported during the hold, so its end must leave the button to the key that is
    // still down.
    start_wake_hold(hold, *machine, HOST_BUTTON_CENTRE);
    run_passes(*machine, hold, 1500, 10);
    EXPECT_FALSE(wake_hold_active(hold));
    EXPECT_EQ(machine->buttons, HOST_BUTTON_CENTRE);
    EXPECT_FALSE(keep_held_after_release(hold, HOST_BUTTON_CENTRE)) << "its key-up now lets go at once";
}

}  // namespace
