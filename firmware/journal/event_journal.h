// The event journal writer: a ring of 23 entries of 136 bytes at EEPROM 0xCF0C.
#pragma once

#include "device/machine.h"

// Entry kinds written by the screens and the bookkeeping.
namespace journal_kind {
constexpr u8 item_found = 11;
constexpr u8 special_gift_found = 12;
constexpr u8 creature_caught = 13;
constexpr u8 special_creature_caught = 14;
constexpr u8 creature_escaped = 15;
constexpr u8 encounter_lost = 16;
constexpr u8 walk_start = 25;
constexpr u8 hourly = 27;
}  // namespace journal_kind

// route: RAM address of a 190-byte route block copy; entry: RAM address of a
// walk_data::journal_entry_length buffer.
void journal_append(Machine& machine, u16 route, u16 entry, u8 kind, u8 flag, u16 value, u8 variant);

// Journals a walk record change the way every one is journalled: the route block read into RAM
// where the last transfer ended, the entry built just after it; transfer_end ends past both.
void journal_after_route_copy(Machine& machine, u8 kind, u8 flag, u16 value, u8 variant);

// Clears the kind byte of every journal entry: the journal reads as empty.
void clear_journal_kinds(Machine& machine);
