// The event journal: a ring of 23 entries of 136 bytes from EEPROM 0xCF0C, decoded entry by
// entry (the kind in words, the time, the values), oldest first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/inspect/image_view.h"
#include "tools/inspect/walker_report.h"

// `next` is the entry written next (journal_next); it starts the oldest-first order. A value
// outside the ring is taken modulo 23, as the walker's writer takes it.
std::vector<JournalEntry> decode_journal(const ImageView& image, u8 next, const Route& route);

// The values of an entry in words (the pack's names beside the ids), empty for kinds without any.
std::string journal_details(const JournalEntry& entry);
// Whether an entry's kind carries an item id in its value, or a creature id in bytes 12–13.
bool journal_names_an_item(u8 kind);
bool journal_names_a_creature(u8 kind);

// The kind in words, for every kind byte (unknown kinds say so).
std::string journal_kind_words(u8 kind);

// Clock seconds as the walker shows them: "day D HH:MM:SS" (D counts whole days of the clock).
std::string clock_words(u32 clock_seconds);

constexpr int JOURNAL_RING = 23;
