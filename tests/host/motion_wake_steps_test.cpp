#include <gtest/gtest.h>

#include <memory>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/firmware_tick.h"
#include "frontend/motion_mode.h"
#include "support/test_machine.h"

namespace {

// With the real firmware: a registered walker left still until it sleeps, then walking.
TEST(MotionChange, ASleepingWalkerThatStartsWalkingCountsSteps) {
    auto machine = make_test_machine();
    Machine& m = *machine;
    cold_boot(m);
    set_ram_bits(m, ram::activity_flags, ACTIVITY_REGISTERED);
    for (int ms = 0; ms < 200 * 1000; ms += 10) firmware_tick(m, 10);  // past the display and awake timeouts
    ASSERT_EQ(m.sampling_enabled, 0) << "the walker should be asleep";
    ASSERT_EQ(read_be32(m, ram::today_steps), 0u);

    // Without the wake: the sleeping walker samples once a second and the walk repeats every
    // half second, so it never notices.
    auto unaided = std::make_unique<Machine>(m);
    unaided->host = &unaided->services;
    unaided->services.user = unaided.get();
    unaided->motion_mode = MOTION_WALKING;

    change_motion_mode(m, MOTION_WALKING);
    for (int ms = 0; ms < 30 * 1000; ms += 10) {
        firmware_tick(m, 10);
        firmware_tick(*unaided, 10);
    }
    EXPECT_GT(read_be32(m, ram::today_steps), 20u);
    EXPECT_EQ(read_be32(*unaided, ram::today_steps), 0u);
}

}  // namespace
