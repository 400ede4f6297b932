#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/journal/walk_data.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/timing/power_states.h"
#include "firmware/ui/connect_screen.h"
#include "firmware/ui/screen_sounds.h"
#include "frontend/motion_mode.h"
#include "frontend/state_format.h"
#include "frontend/time_away.h"
#include "support/golden_frames.h"
#include "support/test_machine.h"

namespace {

constexpr u64 SECOND_MS = 1000;
constexpr u64 MINUTE_MS = 60 * SECOND_MS;
constexpr u64 HOUR_MS = 60 * MINUTE_MS;
constexpr u64 DAY_MS = 24 * HOUR_MS;
constexpr u64 SAVED_AT = 1'700'000'000'000;  // some afternoon in 2023, in ms since 1970

TEST(TimeAway, TheGapDecidesWhatRuns) {
    struct Case {
        u64 now;
        TimeAwayKind kind;
        u64 ms;
    } cases[] = {
        {SAVED_AT, TimeAwayKind::none, 0},
        {SAVED_AT + 1, TimeAwayKind::forward, 1},
        {SAVED_AT + 30 * DAY_MS, TimeAwayKind::forward, 30 * DAY_MS},
        {SAVED_AT + 366 * DAY_MS - 1, TimeAwayKind::forward, 366 * DAY_MS - 1},
        {SAVED_AT + 366 * DAY_MS, TimeAwayKind::too_long, 366 * DAY_MS},
        {SAVED_AT - 2 * HOUR_MS, TimeAwayKind::clock_went_back, 2 * HOUR_MS},
        {0, TimeAwayKind::clock_went_back, SAVED_AT},
    };
    for (const Case& c : cases) {
        TimeAway away = measure_time_away(SAVED_AT, c.now);
        EXPECT_EQ(away.kind, c.kind) << c.now - SAVED_AT;
        EXPECT_EQ(away.ms, c.ms) << c.now - SAVED_AT;
    }
}

TEST(TimeAway, DurationsInTheWordsBothFrontEndsShow) {
    struct Case {
        u64 ms;
        const char* words;
    } cases[] = {
        {0, "0 s"},
        {42 * SECOND_MS + 400, "42 s"},
        {59 * SECOND_MS + 400, "59 s"},
        {59 * SECOND_MS + 600, "1 min"},
        {12 * MINUTE_MS + 20 * SECOND_MS, "12 min"},
        {59 * MINUTE_MS + 29 * SECOND_MS, "59 min"},
        {59 * MINUTE_MS + 31 * SECOND_MS, "1 h 0 min"},
        {8 * HOUR_MS + 12 * MINUTE_MS, "8 h 12 min"},
        {47 * HOUR_MS + 59 * MINUTE_MS, "47 h 59 min"},
        {48 * HOUR_MS, "2 days 0 h"},
        {30 * DAY_MS + 4 * HOUR_MS + 10 * MINUTE_MS, "30 days 4 h"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe_duration(c.ms), c.words) << c.ms;
}

// ---- running the time away ----

std::unique_ptr<Machine> booted_demo_walker() {
    auto machine = make_test_machine();
    load_demo_walker(*machine);
    cold_boot(*machine);
    return machine;
}

// The demo walker after a minute's walk, then standing still: it has steps to move into its
// history when the day changes.
std::unique_ptr<Machine> walked_demo_walker() {
    auto machine = booted_demo_walker();
    change_motion_mode(*machine, MOTION_WALKING);
    for (int i = 0; i < 600; ++i) firmware_tick(*machine, 100);
    change_motion_mode(*machine, MOTION_STILL);
    for (int i = 0; i < 100; ++i) firmware_tick(*machine, 100);  // the last steps are counted
    return machine;
}

// The device core and the EEPROM image: everything the time away may change.
std::vector<u8> walker_bytes(Machine& machine) {
    std::vector<u8> bytes(STATE_BUFFER_SIZE);
    bytes.resize(transfer_state(StateDirection::machine_to_buffer, bytes.data(), machine));
    bytes.insert(bytes.end(), machine.eeprom, machine.eeprom + EEPROM_SIZE);
    return bytes;
}

u32 eeprom_be32(const Machine& machine, int address) {
    const u8* bytes = machine.eeprom + address;
    return static_cast<u32>(bytes[0]) << 24 | static_cast<u32>(bytes[1]) << 16 | static_cast<u32>(bytes[2]) << 8 | bytes[3];
}

u64 run_in_slices(Machine& machine, u64 ms) {
    u64 run = 0;
    while (run < ms) run += run_time_away_slice(machine, ms - run);
    return run;
}

int deaf(void*) { return -1; }
void mute(void*, u8) {}

// Large slices give the walker what 125 ms steps (whole ticks each) give it, however it was
// left: asleep, with its display on, playing a melody, or trying to connect; and its infrared
// port hears nothing meanwhile.
TEST(TimeAway, LargeSlicesEndInTheSameStateAsSmallSteps) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Machine>()> make;
    } cases[] = {
        {"asleep after a walk", [] {
             auto machine = walked_demo_walker();
             for (int i = 0; i < 300; ++i) firmware_tick(*machine, 1000);
             return machine;
         }},
        {"display on at home", [] { return walked_demo_walker(); }},
        {"a melody playing", [] {
             auto machine = booted_demo_walker();
             play_sound(*machine, 2);
             firmware_tick(*machine, 16);
             return machine;
         }},
        {"trying to connect", [] {
             auto machine = booted_demo_walker();
             start_connect(*machine);
             return machine;
         }},
    };
    const u64 away_ms = 26 * HOUR_MS + 125;  // across a change of day
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sliced = c.make();
        auto stepped = c.make();
        sliced->services.ir_receive = deaf;  // a link that is there, yet unheard while away
        sliced->services.ir_send = mute;
        ASSERT_EQ(run_in_slices(*sliced, away_ms), away_ms);
        EXPECT_EQ(sliced->services.ir_receive, deaf) << "the link is back afterwards";
        EXPECT_EQ(sliced->services.ir_send, mute);
        for (u64 run = 0; run < away_ms; run += 125) firmware_tick(*stepped, 125);
        EXPECT_EQ(sliced->now, stepped->now);
        EXPECT_TRUE(walker_bytes(*sliced) == walker_bytes(*stepped));
    }
}

// Days away: the clock runs them to the second, the days change, and the walked day moves into
// the seven-day history, then out of it.
TEST(TimeAway, DaysAwayMoveTheClockTheDaysAndTheHistoryOn) {
    auto machine = walked_demo_walker();
    const u32 steps = read_be32(*machine, ram::today_steps);
    ASSERT_GT(steps, 0u);
    const u32 clock = read_be32(*machine, ram::clock_seconds);
    const u16 days = read_be16(*machine, ram::day_count);
    const u64 now = machine->now;

    EXPECT_EQ(run_in_slices(*machine, DAY_MS), DAY_MS);
    EXPECT_EQ(read_be32(*machine, ram::today_steps), 0u);
    EXPECT_EQ(eeprom_be32(*machine, walk_data::daily_history), steps);
    EXPECT_EQ(power_state(*machine), POWER_ASLEEP);

    EXPECT_EQ(run_in_slices(*machine, 7 * DAY_MS), 7 * DAY_MS);
    EXPECT_EQ(machine->now - now, 8 * DAY_MS * 32768 / 1000);
    EXPECT_EQ(read_be32(*machine, ram::clock_seconds) - clock, 8u * 86400u);
    EXPECT_EQ(read_be16(*machine, ram::day_count) - days, 8);
    for (int day = 0; day < 7; ++day) EXPECT_EQ(eeprom_be32(*machine, walk_data::daily_history + 4 * day), 0u) << day;
}

}  // namespace
