// The draws the search games make from the walker's random generator, with the two
// list-cursor steps the screens use.
#pragma once

#include "device/machine.h"
#include "firmware/state/random_generator.h"

// Encounter-search set-up: which creature is met (screen_sub 1–3 route, 4 special) and the
// encounter's counters in screen_vars.
void draw_encounter(Machine& machine);
// Item-search set-up: cursor, tries and the hidden spot.
void start_item_search(Machine& machine);
// The find of the item search: the item (or the special gift / watts on the variant route).
void draw_item(Machine& machine);
// Journals the outcome of an encounter with the given entry kind.
void record_find(Machine& machine, u8 kind);
// A catch attempt; its chance is set by the creature's hit points (encounter_ram::creature_hp).
bool roll_catch(Machine& machine);

// List cursors over a 10-bit mask, moving screen_sub. next_set_slot returns true at the end
// (no later set bit; screen_sub unchanged), false when it moved.
bool next_set_slot(Machine& machine, u16 mask);
void first_set_slot_after(Machine& machine, u16 mask);
