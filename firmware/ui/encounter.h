// The encounter (screen state 4): the companion and a creature take turns; the user attacks
// (left), evades (right) or throws a ball (centre). Three successful catch rolls in a row end
// in the catch store; losing all hit points costs watts; a beaten creature leaves.
#pragma once

#include "device/machine.h"
#include "device/ram_map.h"
#include "firmware/ui/game_entry.h"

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

// Combines the 8×8 ball (ram::ball_picture and ball_mask) at (ball_x, ball_y) into the creature's
// 32×24 picture in image_scratch drawn at x = creature_x: the ball hides the creature where its mask
// is 0 and shows in front of it. Only columns that fall inside the picture are touched.
void combine_ball_with_creature(Machine& machine, u8 ball_x, u8 ball_y, u8 creature_x);
