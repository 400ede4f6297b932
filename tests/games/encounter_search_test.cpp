// The encounter search: picks, stages, delays and time, the closing-in and encounter_missed.
#include "firmware/timing/random_finds.h"
#include "firmware/ui/encounter.h"
#include "firmware/ui/encounter_search.h"
#include "game_fixture.h"

namespace {

using namespace encounter_search_ram;

// Drives the search one call at a time on a machine with its own stage times and delay ranges in
// ROM. A sound left playing blocks the next input, so tests take it before they press again.
class EncounterSearch : public GameFixture {
protected:
    static constexpr u8 STAGE_TIMES[4] = {40, 30, 20, 12};
    // Range n applies to the delay after stage n is cleared, so three suffice for four stages; the
    // 0 exercises the fixed delay.
    static constexpr u8 DELAY_RANGES[3] = {8, 0, 4};

    void SetUp() override {
        GameFixture::SetUp();
        for (int s = 0; s < 4; ++s) set_rom(static_cast<u16>(0xBF1A + s), STAGE_TIMES[s]);
        for (int s = 0; s < 3; ++s) set_rom(static_cast<u16>(0xBF1E + s), DELAY_RANGES[s]);
        set(ram::screen_state, 3);
        // Comes after the ROM writes, because it loads the first stage's time from them.
        draw_encounter(m);
    }

    // A search at a given stage with the shake showing and time left.
    void at_stage(u8 stage_number, u8 stage_count, u8 patch, u8 time) {
        set(stage, stage_number);
        set(stages, stage_count);
        set(shaking_patch, patch);
        set(shake_delay, 0);
        set(time_left, time);
        set(cursor, 0);
    }

    // Goes right only, so from patch 3 to patch 2 it takes three presses. Each press also uses up
    // a unit of time once the shake delay is 0.
    void move_cursor_to(u8 patch) {
        while (var(cursor) != patch) {
            press(encounter_search_input, RIGHT);
            ASSERT_EQ(take_sound(), 2);
        }
    }

    void redraw() {
        encounter_search_render(m);
        set(ram::frame_count, static_cast<u8>(var(ram::frame_count) + 1));
    }
};

TEST_F(EncounterSearch, SetUpStartsTheFirstStageWithAShortDelay) {
    EXPECT_GE(var(ram::screen_sub), 1);
    EXPECT_LE(var(ram::screen_sub), 4);
    EXPECT_EQ(var(ram::screen_step), ENCOUNTER_SEARCH_SEARCH);
    EXPECT_EQ(var(stage), 0);
    EXPECT_GE(var(stages), 1);
    EXPECT_LE(var(stages), 4);
    EXPECT_EQ(var(shake_delay), 5);
    EXPECT_EQ(var(time_left), STAGE_TIMES[0]);
}

TEST_F(EncounterSearch, CursorWrapsOverTheFourPatches) {
    press(encounter_search_input, LEFT);
    EXPECT_EQ(var(cursor), 3);
    EXPECT_EQ(take_sound(), 2);
    press(encounter_search_input, RIGHT);
    EXPECT_EQ(var(cursor), 0);
}

TEST_F(EncounterSearch, NothingIsHandledWhileASoundPlays) {
    at_stage(0, 2, 1, 10);
    press(encounter_search_input, RIGHT);   // moves to the shaking patch; time runs on
    EXPECT_EQ(var(time_left), 9);
    // The cursor is on the shaking patch, so this press would be a hit if it were handled; the
    // step staying at search shows that it was dropped.
    press(encounter_search_input, CENTRE);  // the cursor sound still plays
    press(encounter_search_input, 0);
    EXPECT_EQ(var(ram::screen_step), ENCOUNTER_SEARCH_SEARCH);
    EXPECT_EQ(var(time_left), 9);
    EXPECT_EQ(take_sound(), 2);
}

TEST_F(EncounterSearch, AWrongPickInTheFirstStageOnlyCostsTime) {
    at_stage(0, 2, 2, 10);
    press(encounter_search_input, CENTRE);
    EXPECT_EQ(take_sound(), 4);
    EXPECT_EQ(state(), 3);
    // The call that makes the pick takes no time itself; the count goes on with the next one.
    EXPECT_EQ(var(time_left), 10);
    press(encounter_search_input, 0);
    EXPECT_EQ(var(time_left), 9);
}

TEST_F(EncounterSearch, AWrongPickInALaterStageLosesTheSearch) {
    at_stage(1, 3, 2, 10);
    press(encounter_search_input, CENTRE);
    EXPECT_EQ(state(), 6);
    EXPECT_EQ(take_sound(), 14);
    press(encounter_missed_input, 0);
    EXPECT_EQ(state(), 6);
    press(encounter_missed_input, RIGHT);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(take_sound(), 4);
}

TEST_F(EncounterSearch, TimeRunsOnlyAfterTheDelayAndLosesTheSearchAtZero) {
    at_stage(0, 2, 2, 3);
    set(shake_delay, 2);
    // The call that brings the delay to 0 does not yet take time, so the five calls leave 3, 3, 2,
    // 1 and 0; the last one also loses the search.
    const u8 delays[] = {1, 0, 0, 0};
    const u8 times[] = {3, 3, 2, 1};
    for (int call = 0; call < 4; ++call) {
        press(encounter_search_input, 0);
        EXPECT_EQ(var(shake_delay), delays[call]);
        EXPECT_EQ(var(time_left), times[call]);
        EXPECT_EQ(state(), 3);
    }
    press(encounter_search_input, 0);
    EXPECT_EQ(var(time_left), 0);
    EXPECT_EQ(state(), 6);
    EXPECT_EQ(take_sound(), 14);
}

TEST_F(EncounterSearch, ACentrePressWithNoTimeLeftLosesTheSearch) {
    // Cursor and shaking patch are both 0, so the pick is right and only the missing time can lose
    // it.
    at_stage(0, 2, 0, 0);
    press(encounter_search_input, CENTRE);
    EXPECT_EQ(state(), 6);
}

TEST_F(EncounterSearch, AHitShowsForSixteenCallsThenStartsTheNextStage) {
    at_stage(0, 3, 2, 10);
    move_cursor_to(2);
    press(encounter_search_input, CENTRE);
    EXPECT_EQ(take_sound(), 3);
    EXPECT_EQ(var(ram::screen_step), ENCOUNTER_SEARCH_HIT);
    for (int call = 1; call < 16; ++call) {
        press(encounter_search_input, 0);
        ASSERT_EQ(var(ram::screen_step), ENCOUNTER_SEARCH_HIT) << "call " << call;
    }
    // Saved just before the sixteenth call, which draws twice: the first value sets the delay, the
    // second the patch. With (x >> 2) & 0xFF at 203 the delay is 16 + 203 % 8 = 19; it lies from
    // 16 to 23.
    u32 before = read_be32(m, ram::random_state);
    press(encounter_search_input, 0);
    EXPECT_EQ(var(ram::screen_step), ENCOUNTER_SEARCH_SEARCH);
    EXPECT_EQ(var(stage), 1);
    EXPECT_EQ(var(time_left), STAGE_TIMES[1]);
    u32 x = random_successor(before);
    u32 y = random_successor(x);
    EXPECT_EQ(var(shake_delay), 16 + ((x >> 2) & 0xFF) % DELAY_RANGES[0]);
    EXPECT_EQ(var(shaking_patch), (y >> 5) & 3);
    EXPECT_EQ(read_be32(m, ram::random_state), y);
}

TEST_F(EncounterSearch, AStageAfterAZeroDelayRangeWaitsSixteenCalls) {
    // Clearing stage 1 uses the range of 0, by which a modulo would divide by zero; the delay is
    // then a flat 16.
    at_stage(1, 3, 0, 10);
    press(encounter_search_input, CENTRE);
    take_sound();
    for (int call = 0; call < 16; ++call) press(encounter_search_input, 0);
    EXPECT_EQ(var(stage), 2);
    EXPECT_EQ(var(shake_delay), 16);
}

TEST_F(EncounterSearch, TheLastHitClosesInAndBeginsTheEncounter) {
    at_stage(1, 2, 3, 10);
    move_cursor_to(3);
    press(encounter_search_input, CENTRE);
    take_sound();
    for (int call = 0; call < 16; ++call) press(encounter_search_input, 0);
    EXPECT_EQ(var(ram::screen_step), ENCOUNTER_SEARCH_CLOSING_IN);
    EXPECT_EQ(var(time_left), 0);
    EXPECT_EQ(var(hit_countdown), 1);
    // Five calls with redraws stay in the search; the sixth call starts the encounter.
    for (int frame = 0; frame < 5; ++frame) {
        press(encounter_search_input, 0);
        ASSERT_EQ(state(), 3);
        redraw();
    }
    u8 creature = var(ram::screen_sub);
    press(encounter_search_input, 0);
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(take_sound(), 10);
    namespace e = encounter_ram;
    EXPECT_EQ(var(e::creature), creature);
    EXPECT_EQ(var(e::phase), ENCOUNTER_ENTRANCE);
    EXPECT_EQ(var(e::companion_hp), 4);
    EXPECT_EQ(var(e::creature_hp), 4);
    EXPECT_EQ(var(e::frame), 0);
    EXPECT_EQ(var(e::length), 6);
    EXPECT_EQ(var(e::companion_x), 0x38);
    EXPECT_EQ(var(e::creature_x), 0xE0);
    EXPECT_EQ(var(e::catch_successes), 0);
}

TEST_F(EncounterSearch, ASearchFromTheMenuSetUpCanBePlayedToTheEncounter) {
    // The limit ends the loop if the search gets stuck; the longest run, four stages with the
    // largest delays, takes 22 + 40 + 33 + 36 calls and 6 to close in, 137 in total.
    for (int calls = 0; calls < 200 && state() == 3; ++calls) {
        take_sound();
        u8 step = var(ram::screen_step);
        if (step == ENCOUNTER_SEARCH_SEARCH && var(shake_delay) == 0) {
            move_cursor_to(var(shaking_patch));
            press(encounter_search_input, CENTRE);
        } else {
            press(encounter_search_input, 0);
        }
        redraw();
    }
    EXPECT_EQ(state(), 4);
}

}  // namespace
