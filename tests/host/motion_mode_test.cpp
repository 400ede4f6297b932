/*
 * Checks how a change of motion mode and a key event alter a machine's state. Every check builds
 * its own test machine, drives it through change_motion_mode or apply_key_event, and reads back
 * motion_mode, wake_request or buttons. No firmware ticks run here, so a wake is seen as a raised
 * request only.
 */
#include <gtest/gtest.h>

#include "host/key_map.h"
#include "frontend/motion_mode.h"
#include "support/test_machine.h"

namespace {

TEST(MotionChange, OnlyStartingToMoveOnASleepingWalkerRaisesTheWake) {
    struct Case {
        i32 from, to;
        u8 sampling;
        u8 wake;
    } cases[] = {
        {0, 1, 0, 1}, {0, 2, 0, 1},                // starts moving while asleep
        {0, 1, 1, 0}, {0, 2, 1, 0},                // sampling already runs
        {1, 2, 0, 0}, {2, 1, 0, 0}, {1, 1, 0, 0},  // was moving already
        {1, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0},  // stops, or stays still
    };
    // A new machine for each row keeps a wake raised by one row out of the next, where 0 may be
    // expected.
    for (const Case& c : cases) {
        auto machine = make_test_machine();
        machine->motion_mode = c.from;
        machine->sampling_enabled = c.sampling;
        change_motion_mode(*machine, c.to);
        EXPECT_EQ(machine->motion_mode, c.to);
        EXPECT_EQ(machine->wake_request, c.wake) << c.from << "→" << c.to << " sampling " << int(c.sampling);
    }
}

TEST(KeyMap, ButtonsAndMotionToggles) {
    auto machine = make_test_machine();
    Machine& m = *machine;
    apply_key_event(m, SDLK_LEFT, true, false);
    apply_key_event(m, SDLK_RIGHT, true, false);
    EXPECT_EQ(m.buttons, HOST_BUTTON_LEFT | HOST_BUTTON_RIGHT);
    apply_key_event(m, SDLK_LEFT, false, false);
    EXPECT_EQ(m.buttons, HOST_BUTTON_RIGHT);
    // Right is still held from above, so these checks mask out the centre bit instead of comparing
    // the whole of buttons.
    for (SDL_Keycode centre : {SDLK_RETURN, SDLK_SPACE, SDLK_DOWN}) {
        apply_key_event(m, centre, true, true);  // a repeat sets the bit again
        EXPECT_EQ(m.buttons & HOST_BUTTON_CENTRE, HOST_BUTTON_CENTRE);
        apply_key_event(m, centre, false, false);
        EXPECT_EQ(m.buttons & HOST_BUTTON_CENTRE, 0);
    }

    apply_key_event(m, SDLK_w, true, false);
    EXPECT_EQ(m.motion_mode, 1);
    apply_key_event(m, SDLK_w, true, true);  // key repeat doesn't toggle
    apply_key_event(m, SDLK_w, false, false);
    EXPECT_EQ(m.motion_mode, 1);
    // R pressed while walking switches straight from 1 to 2, and W switches back to 1; only
    // pressing the key of the current mode again returns to 0.
    apply_key_event(m, SDLK_r, true, false);
    EXPECT_EQ(m.motion_mode, 2);
    apply_key_event(m, SDLK_w, true, false);
    EXPECT_EQ(m.motion_mode, 1);
    apply_key_event(m, SDLK_w, true, false);
    EXPECT_EQ(m.motion_mode, 0);
    apply_key_event(m, SDLK_r, true, false);
    apply_key_event(m, SDLK_r, true, false);
    EXPECT_EQ(m.motion_mode, 0);

    EXPECT_TRUE(apply_key_event(m, SDLK_ESCAPE, true, false));
    EXPECT_TRUE(apply_key_event(m, SDLK_ESCAPE, false, false));
    EXPECT_FALSE(apply_key_event(m, SDLK_a, true, false));
}

TEST(KeyMap, PressingWOnASleepingWalkerWakesIt) {
    auto machine = make_test_machine();
    // The request depends on sampling being off, so the test sets that itself.
    machine->sampling_enabled = 0;
    apply_key_event(*machine, SDLK_w, true, false);
    EXPECT_EQ(machine->wake_request, 1);
}

}  // namespace
