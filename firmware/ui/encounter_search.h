// The encounter search (screen state 3): in each stage one of four grass patches shakes after
// a delay and must be picked before the stage's time runs out; after the last stage the screen
// closes in and the encounter begins. encounter_missed (state 6) shows a search that failed.
#pragma once

#include "device/machine.h"
#include "firmware/ui/game_entry.h"

// The encounter search's screen variables (RAM). Set up by draw_encounter from the menu.
namespace encounter_search_ram {
constexpr u16 creature = 0xF7CE;        // screen_sub: 1–3 route creature + 1, 4 the special creature
constexpr u16 phase = 0xF7CF;           // screen_step: one of EncounterSearchPhase
constexpr u16 cursor = 0xF7D0;          // patch 0–3
constexpr u16 stage = 0xF7D1;           // from 0
constexpr u16 stages = 0xF7D2;          // 1–4
constexpr u16 shaking_patch = 0xF7D3;   // 0–3
constexpr u16 shake_delay = 0xF7D4;     // ui_input calls before the shake shows
constexpr u16 time_left = 0xF7D5;       // ui_input calls; while closing in, the animation's frame
constexpr u16 hit_countdown = 0xF7D6;   // ui_input calls the hit stays on screen
}  // namespace encounter_search_ram

enum EncounterSearchPhase : u8 {
    ENCOUNTER_SEARCH_SEARCH = 0,
    ENCOUNTER_SEARCH_CLOSING_IN = 1,
    ENCOUNTER_SEARCH_RESULT = 2,
    ENCOUNTER_SEARCH_HIT = 3,
};
