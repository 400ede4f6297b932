// The encounter (screen state 4): the companion and a creature take turns; the user attacks
// (left), evades (right) or throws a ball (centre). Three successful catch rolls in a row end
// in the catch store; losing all hit points costs watts; a beaten creature leaves.
#pragma once

#include "device/machine.h"
#include "firmware/ui/game_entry.h"

namespace encounter_ram {
constexpr u16 creature = 0xF7CE;          // screen_sub: 1–3 route creature + 1, 4 the special creature
constexpr u16 phase = 0xF7CF;             // screen_step: one of EncounterPhase
constexpr u16 companion_hp = 0xF7D0;      // 4 at the start
constexpr u16 creature_hp = 0xF7D1;       // 4 at the start; also the catch level of roll_catch
constexpr u16 frame = 0xF7D2;             // frame of the phase, advanced by the screen up to `length`
constexpr u16 length = 0xF7D3;            // frames of the phase's animation
constexpr u16 companion_x = 0xF7D4;       // 0x38 at rest
constexpr u16 creature_x = 0xF7D5;        // 0x08 at rest
constexpr u16 watts_lost = 0xF7D6;        // u16 big-endian
constexpr u16 battle = 0xF7D8;            // bit 0 creature's hit points shown, bits 1–2 action,
                                          // bits 3–4 creature's move, bits 5–7 creature's mood
constexpr u16 catch_successes = 0xF7D9;   // successful catch rolls
}  // namespace encounter_ram

enum EncounterPhase : u8 {
    ENCOUNTER_ENTRANCE = 0,
    ENCOUNTER_NAME = 1,
    ENCOUNTER_CHOOSE = 2,
    ENCOUNTER_COMPANION_ATTACKS = 3,
    ENCOUNTER_CREATURE_ATTACKS = 4,
    ENCOUNTER_LOST = 5,
    ENCOUNTER_WATTS_LOST = 6,
    ENCOUNTER_CREATURE_LEAVES = 7,
    ENCOUNTER_EVADED = 8,
    ENCOUNTER_BROKE_FREE = 9,
    ENCOUNTER_BALL_THROWN = 10,
    ENCOUNTER_BALL_CLOSES = 11,
    ENCOUNTER_BALL_LANDS = 12,
    ENCOUNTER_CATCH_ROLL = 13,
    ENCOUNTER_ROLL_PASSED = 14,
    ENCOUNTER_CAUGHT = 15,
    ENCOUNTER_CAUGHT_SHOWN = 16,
    ENCOUNTER_ROLL_FAILED = 17,
};

// The user's actions and the creature's moves, as kept in the battle byte.
enum EncounterAction : u8 { ACTION_ATTACK = 0, ACTION_EVADE = 1 };

constexpr u8 COMPANION_REST_X = 0x38;
constexpr u8 CREATURE_REST_X = 0x08;

// Leaves the search's closing-in for the encounter: full hit points, the entrance phase.
void begin_encounter(Machine& machine);

// Combines the 8×8 ball (RAM 0xFBF0, mask at 0xFC08) at (ball_x, ball_y) into the creature's
// 32×24 picture at RAM 0xF8F0 drawn at x = creature_x: the ball hides the creature where its mask
// is 0 and shows in front of it. Only columns that fall inside the picture are touched.
void combine_ball_with_creature(Machine& machine, u8 ball_x, u8 ball_y, u8 creature_x);
