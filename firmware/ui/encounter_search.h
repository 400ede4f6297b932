// The encounter search (screen state 3): in each stage one of four grass patches shakes after
// a delay and must be picked before the stage's time runs out; after the last stage the screen
// closes in and the encounter begins. encounter_missed (state 6) shows a search that failed.
#pragma once

#include "device/machine.h"
#include "device/ram_map.h"
#include "firmware/ui/game_entry.h"

enum EncounterSearchPhase : u8 {
    ENCOUNTER_SEARCH_SEARCH = 0,
    ENCOUNTER_SEARCH_CLOSING_IN = 1,
    ENCOUNTER_SEARCH_RESULT = 2,
    ENCOUNTER_SEARCH_HIT = 3,
};
