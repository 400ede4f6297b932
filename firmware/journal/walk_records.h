// The stored records that change on a walk, each change journaled: the start of a walk with
// the data a peer staged, the home-screen events, and a caught creature.
#pragma once

#include "device/machine.h"

// Begins a walk with the peer's staged data (after the arrival commands of a connection).
void walk_start(Machine& machine);
// Performs home-screen event `kind` (1–7) and shows it on event_message.
void home_event_start(Machine& machine, u8 kind);
// Stores the creature of the current encounter (screen_sub 1–3 route, 4 special), or opens
// slot_replace when all three caught slots are in use.
void catch_store(Machine& machine);
