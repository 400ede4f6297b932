// The one random generator of the walker (x' = x × 1664525 + 1013904223 mod 2^32, kept
// big-endian in random_state) and the draws the search games make from it, with the two
// list-cursor steps the screens use.
#pragma once

#include "device/machine.h"

// One generator step; stores and returns the new value.
u32 random_next(Machine& machine);
// The step function itself, for draws that use a value without storing it.
constexpr u32 random_successor(u32 x) { return x * 1664525u + 1013904223u; }

// Encounter-search set-up: which creature is met (screen_sub 1–3 route, 4 special) and the
// encounter's counters in screen_vars.
void draw_encounter(Machine& machine);
// Item-search set-up: cursor, tries and the hidden spot.
void start_item_search(Machine& machine);
// The find of the item search: the item (or the special gift / watts on the variant route).
void draw_item(Machine& machine);
// Journals the outcome of an encounter with the given entry kind.
void record_find(Machine& machine, u8 kind);
// A catch attempt at the catch level in RAM 0xF7D1.
bool roll_catch(Machine& machine);

// List cursors over a 10-bit mask, moving screen_sub. next_set_slot returns true at the end
// (no later set bit; screen_sub unchanged), false when it moved.
bool next_set_slot(Machine& machine, u16 mask);
void first_set_slot_after(Machine& machine, u16 mask);
