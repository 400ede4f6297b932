// The encounter played to each of its ends: a catch with three rolls, failed rolls, an
// escape after the creature is beaten, a lost encounter and its watts, evasions, and the
// catch store with full slots.
#include <vector>

#include "firmware/ui/encounter.h"
#include "firmware/ui/ui_input.h"
#include "firmware/ui/ui_render.h"
#include "game_fixture.h"

namespace {

using namespace encounter_ram;

class Encounter : public GameFixture {
protected:
    std::vector<int> sounds;  // sounds heard while phases ran by themselves
    std::vector<int> phases;  // phases passed through, in order

    void SetUp() override {
        GameFixture::SetUp();
        set(ram::screen_state, 3);
        set(ram::screen_sub, 1);  // route creature 0
        begin_encounter(m);
        EXPECT_EQ(take_sound(), 10);
    }

    // Move chances for moods 0–3 (mood 4's row overlaps the catch chances).
    void set_moves(u8 chance_1, u8 chance_2) {
        for (int mood = 0; mood < 4; ++mood) {
            set_rom(static_cast<u16>(0xBB37 + 3 * mood), chance_1);
            set_rom(static_cast<u16>(0xBB38 + 3 * mood), chance_2);
        }
    }
    void set_catch_chance(u8 percent) {
        for (int hp = 1; hp <= 4; ++hp) set_rom(static_cast<u16>(0xBB44 + hp), percent);
    }

    u8 phase_now() const { return var(phase); }

    void redraw() {
        encounter_render(m);
        set(ram::frame_count, static_cast<u8>(var(ram::frame_count) + 1));
    }

    // Lets phases run without buttons until one waits for a button (no change for a while).
    void run() {
        int unchanged = 0;
        u8 last = phase_now();
        for (int calls = 0; calls < 400 && unchanged < 20 && state() == 4; ++calls) {
            press(encounter_input, 0);
            int sound = take_sound();
            if (sound != NO_SOUND) sounds.push_back(sound);
            if (phase_now() != last) {
                last = phase_now();
                phases.push_back(last);
                unchanged = 0;
            } else {
                ++unchanged;
            }
            redraw();
        }
    }

    void run_to_choice() {
        run();
        ASSERT_EQ(phase_now(), ENCOUNTER_NAME);
        EXPECT_TRUE(var(battle) & 1) << "the creature's hit points show once it has entered";
        press(encounter_input, CENTRE);
        ASSERT_EQ(phase_now(), ENCOUNTER_CHOOSE);
        sounds.clear();
        phases.clear();
    }

    void choose(u8 button) {
        press(encounter_input, button);
        int sound = take_sound();
        if (sound != NO_SOUND) sounds.push_back(sound);
    }
};

TEST_F(Encounter, ACatchNeedsThreeRollsAndEndsInTheFirstFreeSlot) {
    set_catch_chance(100);
    m.eeprom[CAUGHT_SLOTS + 1] = 0x99;  // slot 0 in use
    run_to_choice();
    choose(CENTRE);
    EXPECT_EQ(phase_now(), ENCOUNTER_BALL_THROWN);
    run();
    const std::vector<int> expected_phases = {11, 12, 13, 14, 13, 14, 13, 14, 15, 16};
    EXPECT_EQ(phases, expected_phases);
    const std::vector<int> expected_sounds = {15, 0, 7};
    EXPECT_EQ(sounds, expected_sounds);
    EXPECT_EQ(var(catch_successes), 3);
    EXPECT_FALSE(var(battle) & 1);

    press(encounter_input, LEFT);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(take_sound(), NO_SOUND);
    for (int b = 0; b < 16; ++b) EXPECT_EQ(m.eeprom[CAUGHT_SLOTS + 16 + b], 0x10 + b);
    EXPECT_EQ(eeprom16(CAUGHT_SLOTS + 32), 0);
    EXPECT_EQ(journal_kind(0), 13);
    EXPECT_EQ(journal_entries(), 1);
}

TEST_F(Encounter, AFailedRollLetsTheCreatureBreakFreeAndLeave) {
    set_catch_chance(0);
    run_to_choice();
    choose(CENTRE);
    run();
    const std::vector<int> expected_phases = {11, 12, 13, 17, 9, 7};
    EXPECT_EQ(phases, expected_phases);
    const std::vector<int> expected_sounds = {15, 14};
    EXPECT_EQ(sounds, expected_sounds);
    EXPECT_EQ(var(catch_successes), 0);

    press(encounter_input, RIGHT);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(take_sound(), 4);
    EXPECT_EQ(journal_kind(0), 15);
    EXPECT_EQ(eeprom16(CAUGHT_SLOTS), 0);
}

TEST_F(Encounter, ASecondRollCanFailAfterAFirstSuccess) {
    set_catch_chance(50);
    run_to_choice();
    write_be32(m, ram::random_state, 0);
    // Rolls from state 0 after the move draw: the test only needs one success then a failure,
    // found by trying seeds.
    for (u32 seed = 0;; ++seed) {
        ASSERT_LT(seed, 1000u);
        u32 x = seed;
        x = x * 1664525u + 1013904223u;  // the move draw
        u32 r1 = x = x * 1664525u + 1013904223u;
        u32 r2 = x * 1664525u + 1013904223u;
        if ((r1 >> 3) % 100 < 50 && (r2 >> 3) % 100 >= 50) {
            write_be32(m, ram::random_state, seed);
            break;
        }
    }
    choose(CENTRE);
    run();
    const std::vector<int> expected_phases = {11, 12, 13, 14, 13, 17, 9, 7};
    EXPECT_EQ(phases, expected_phases);
    EXPECT_EQ(var(catch_successes), 1);
}

TEST_F(Encounter, ACreatureWithNoHitPointsLeftCanNeverBeCaught) {
    set_rom(0xBB44, 100);
    set_catch_chance(100);
    run_to_choice();
    set(creature_hp, 0);
    choose(CENTRE);
    run();
    EXPECT_EQ(phase_now(), ENCOUNTER_CREATURE_LEAVES);
    EXPECT_EQ(var(catch_successes), 0);
}

TEST_F(Encounter, TwoHardHitsBeatTheCreatureWhichThenEscapes) {
    set_moves(0, 100);  // the creature always braces itself (move 2)
    run_to_choice();
    choose(LEFT);
    EXPECT_EQ(phase_now(), ENCOUNTER_COMPANION_ATTACKS);
    run();
    EXPECT_EQ(var(creature_hp), 2);
    EXPECT_EQ(var(companion_hp), 3);
    EXPECT_EQ(var(battle) >> 5, 2) << "after its move 2 the creature's mood is 2";
    EXPECT_EQ(phase_now(), ENCOUNTER_CHOOSE);
    EXPECT_EQ(var(companion_x), 0x38);
    EXPECT_EQ(var(encounter_ram::creature_x), 0x08);

    choose(LEFT);
    run();
    EXPECT_EQ(phase_now(), ENCOUNTER_CREATURE_LEAVES);
    EXPECT_EQ(var(creature_hp), 0);
    EXPECT_EQ(var(encounter_ram::creature_x), 224);
    EXPECT_EQ(sounds.back(), 14);

    press(encounter_input, CENTRE);  // no catch any more: the creature is gone
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(take_sound(), 4);
    EXPECT_EQ(journal_kind(0), 15);
    EXPECT_EQ(eeprom16(CAUGHT_SLOTS), 0);
}

TEST_F(Encounter, LosingAllHitPointsCostsAtMostTenWatts) {
    struct Case {
        u16 watts, lost;
    };
    for (Case c : {Case{25, 10}, Case{7, 7}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.watts << " watts");
        fresh_walker();
        write_be16(m, ram::watts, c.watts);
        set_moves(100, 0);  // the creature always dodges (move 1) and strikes back
        run_to_choice();
        for (int round = 4; round > 0; --round) {
            ASSERT_EQ(phase_now(), ENCOUNTER_CHOOSE);
            choose(LEFT);
            run();
            ASSERT_EQ(var(companion_hp), round - 1);
            ASSERT_EQ(var(creature_hp), 4);
        }
        EXPECT_EQ(phase_now(), ENCOUNTER_WATTS_LOST);
        EXPECT_EQ(read_be16(m, watts_lost), c.lost);
        EXPECT_EQ(read_be16(m, ram::watts), c.watts - c.lost);
        EXPECT_EQ(m.eeprom[0x0156 + 14] << 8 | m.eeprom[0x0156 + 15], c.watts - c.lost) << "status saved";
        EXPECT_EQ(journal_kind(0), 16);
        EXPECT_EQ(journal_entries(), 1);
        press(encounter_input, CENTRE);
        EXPECT_EQ(state(), 0);
        EXPECT_EQ(take_sound(), NO_SOUND);
    }
}

TEST_F(Encounter, EvadingAnAttackLetsTheCompanionStrikeBackUnharmed) {
    set_moves(0, 0);  // move 0: the creature attacks
    run_to_choice();
    choose(RIGHT);
    EXPECT_EQ(phase_now(), ENCOUNTER_CREATURE_ATTACKS);
    run();
    const std::vector<int> expected_phases = {3, 2};
    EXPECT_EQ(phases, expected_phases);
    EXPECT_EQ(var(companion_hp), 4);
    EXPECT_EQ(var(creature_hp), 3);
    EXPECT_EQ(var(battle) >> 5, 1);
}

TEST_F(Encounter, EvadingAStillCreatureCalmsItAndEvadingABracedOneMakesItFlee) {
    set_moves(100, 0);
    run_to_choice();
    choose(RIGHT);
    EXPECT_EQ(phase_now(), ENCOUNTER_EVADED);
    EXPECT_EQ(sounds.back(), 0);
    run();
    EXPECT_EQ(phase_now(), ENCOUNTER_CHOOSE);
    EXPECT_EQ(var(battle) >> 5, 4);

    set_moves(0, 100);
    set_rom(0xBB37 + 3 * 4 + 1, 100);  // mood 4's chance of move 2
    choose(RIGHT);
    EXPECT_EQ(phase_now(), ENCOUNTER_CREATURE_LEAVES);
    EXPECT_EQ(sounds.back(), 14);
}

TEST_F(Encounter, TheCatchStoreWithAllSlotsInUseOpensSlotReplace) {
    set_catch_chance(100);
    for (int s = 0; s < 3; ++s) m.eeprom[CAUGHT_SLOTS + 16 * s] = static_cast<u8>(0x60 + s);
    run_to_choice();
    choose(CENTRE);
    run();
    ASSERT_EQ(phase_now(), ENCOUNTER_CAUGHT_SHOWN);
    press(encounter_input, CENTRE);
    EXPECT_EQ(state(), 7);
    EXPECT_EQ(var(ram::screen_step), 1);
    EXPECT_EQ(var(ram::screen_vars), 0);
    EXPECT_EQ(var(ram::screen_sub), 1);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(m.eeprom[CAUGHT_SLOTS + 16 * s], 0x60 + s);
    EXPECT_EQ(journal_entries(), 0);
}

// An attack's effect sounds at its fourth frame only; the sound then holds the phase.
TEST_F(Encounter, AttackEffectsSoundAtTheFourthFrameOnly) {
    struct Case {
        u8 phase, move, action;
        int sound;
    };
    const Case cases[] = {{3, 0, 0, 11}, {3, 1, 0, 12}, {3, 2, 0, 13}, {4, 0, 0, 11}, {4, 0, 1, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << int(c.phase) << " move " << int(c.move) << " action "
                                        << int(c.action));
        set(phase, c.phase);
        set(battle, static_cast<u8>(1 | c.action << 1 | c.move << 3));
        set(length, 8);
        for (u8 n = 0; n < 8; ++n) {
            set(frame, n);
            redraw();
            EXPECT_EQ(take_sound(), n == 4 ? c.sound : NO_SOUND) << "frame " << int(n);
        }
    }
}

// The thrown ball is drawn wherever the height table puts it, like any image: what falls
// below the bank being drawn goes on into display memory (the other bank, which is cleared
// before it is drawn and shown), and only what would leave display memory is dropped.
TEST_F(Encounter, ABallLowOnTheScreenIsDrawnAsFarAsDisplayMemoryGoes) {
    set_rom(0xBDD0, 0x6C);  // height 0x6C00 at frame 0: y = 20 - 216 = 60 as a byte
    set_rom(0xBDD1, 0x00);
    for (int i = 0; i < 16; ++i) m.eeprom[0x0460 + i] = 0xFF;  // the ball: level 3 throughout
    set(phase, ENCOUNTER_BALL_THROWN);
    set(frame, 0);
    set(length, 6);
    constexpr u8 MARK = 0xEE;
    for (u8 bank : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "drawing bank " << int(bank));
        for (u8& byte : m.lcd.vram) byte = MARK;
        set(ram::draw_bank, bank);
        encounter_render(m);
        if (bank == 0) {
            // The ball at x = 44 is bytes 88-103; its rows 4-7 fall on rows 0-3 of page 8.
            for (int b = 88; b < 104; ++b) EXPECT_EQ(m.lcd.vram[8 * 256 + b], 0x0F) << b;
        } else {
            for (int i = 0; i < 8 * 256; ++i) ASSERT_EQ(m.lcd.vram[i], MARK) << "byte " << i << " of bank 0";
        }
    }
}

TEST_F(Encounter, TheFrameCounterStopsAtThePhaseLength) {
    for (int redraws = 0; redraws < 20; ++redraws) redraw();
    EXPECT_EQ(var(frame), 6);
    EXPECT_EQ(var(length), 6);
}

// ---- a seeded catch, worked out by hand ----

// The catch played through ui_input (one generator step a call) with a redraw after every
// fourth call, as the firmware tick does. Worked out by hand from the rules: the C press on
// call 1 steps the generator twice (the call and the creature's move), every other call once,
// a roll call twice (the call and the roll). Phases 10, 11, 12 and 13 restart the frame count
// and last 6, 2, 3 and 4 redraws; the changes from a roll (to 14 or 17), from 14 back to 13 or
// on to 15, from 15 to 16 and from 17 to 9 keep the frame count, so a roll's follow-up comes on
// the very next call and the three rolls fall on calls 61, 63 and 65, drawing generator
// values 63, 66 and 69 after the seed.
class SeededCatch : public GameFixture {
protected:
    struct Change {
        int call;
        int phase;
        bool operator==(const Change& other) const { return call == other.call && phase == other.phase; }
        friend void PrintTo(const Change& change, std::ostream* out) {
            *out << "call " << change.call << " phase " << change.phase;
        }
    };

    // Phase changes on calls 1…90 after the C press from the choice, with the generator seeded.
    std::vector<Change> play_catch(u32 seed) {
        fresh_walker();
        device_write(m, ram::sound_level, 0);  // silent: the choice does not wait for a sound
        set(ram::screen_state, 3);
        set(ram::screen_sub, 2);
        begin_encounter(m);
        set(phase, ENCOUNTER_CHOOSE);
        set_ram_bits(m, battle, 1);
        write_be32(m, ram::random_state, seed);
        std::vector<Change> changes;
        for (int call = 1; call <= 90; ++call) {
            u8 before = var(phase);
            set(ram::buttons_pressed, call == 1 ? CENTRE : 0);
            ui_input(m);
            if (var(phase) != before) changes.push_back({call, var(phase)});
            if (call % 4 == 0) {
                ui_render(m);
                set(ram::frame_count, static_cast<u8>(var(ram::frame_count) + 1));
            }
        }
        return changes;
    }

    // Generator value k after the seed, computed here step by step.
    static u32 value_after(u32 seed, int k) {
        u32 x = seed;
        for (int i = 0; i < k; ++i) x = x * 1664525u + 1013904223u;
        return x;
    }
    bool roll_passes(u32 seed, int k) const {
        return (value_after(seed, k) >> 3) % 100 < device_read(m, 0xBB44 + 4);  // the creature has 4 hit points
    }
};

TEST_F(SeededCatch, RollsFallOnTheCallsTheRulesGive) {
    using Outcome = std::vector<bool>;  // the rolls made, in order
    const Change start[] = {{1, 10}, {25, 11}, {33, 12}, {45, 13}};
    const struct {
        Outcome rolls;
        std::vector<Change> then;
    } cases[] = {
        {{true, true, true}, {{61, 14}, {62, 13}, {63, 14}, {64, 13}, {65, 14}, {66, 15}, {73, 16}}},
        {{true, false}, {{61, 14}, {62, 13}, {63, 17}, {64, 9}, {69, 7}}},
        {{false}, {{61, 17}, {62, 9}, {69, 7}}},
    };
    for (const auto& c : cases) {
        // The first seed whose rolls (generator values 63, 66, 69) come out as the case wants.
        u32 seed = 0;
        auto matches = [&](u32 s) {
            for (std::size_t r = 0; r < c.rolls.size(); ++r)
                if (roll_passes(s, 63 + 3 * static_cast<int>(r)) != c.rolls[r]) return false;
            return true;
        };
        while (!matches(seed)) ++seed;
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << c.rolls.size() << " rolls");

        std::vector<Change> expected(std::begin(start), std::end(start));
        expected.insert(expected.end(), c.then.begin(), c.then.end());
        EXPECT_EQ(play_catch(seed), expected);
        bool caught = c.rolls.size() == 3;
        EXPECT_EQ(var(catch_successes), caught ? 3 : c.rolls.size() - 1);
    }
}

}  // namespace
