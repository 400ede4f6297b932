/*
 * Turns the journal ring in the EEPROM image into a list of entries and puts entries into words.
 * decode_journal walks the ring from the slot written next, skips empty slots, looks ids up on the
 * route and moves walk starts to the front. The kind byte steers everything: the same ranges
 * decide which ids are looked up, which words journal_kind_words gives and which values
 * journal_details shows. decode_journal sets no item or creature names, so journal_details has
 * them only once a caller has filled them in.
 */
#include "tools/inspect/decode_journal.h"

#include <algorithm>
#include <cstdio>

#include "firmware/journal/walk_data.h"
#include "tools/inspect/decode_holdings.h"
#include "tools/inspect/report_words.h"

namespace {

// Slot n starts at 0xCF0C + 136 * n, so the last one, slot 22, starts at 0xDABC and ends just
// before 0xDB44.
constexpr u32 JOURNAL_FIRST_ENTRY = 0xCF0C;
constexpr u32 ENTRY_LENGTH = walk_data::journal_entry_length;
constexpr u32 KIND_OFFSET = 132;

// Kinds, as the walker's writers use them.
constexpr u8 KIND_PRESENT_FIRST = 1;  // 1–10: a partner's present, route item 0–9
constexpr u8 KIND_PRESENT_LAST = 10;
constexpr u8 KIND_ITEM_FOUND = 11;
constexpr u8 KIND_SPECIAL_GIFT = 12;
constexpr u8 KIND_CREATURE_CAUGHT = 13;
constexpr u8 KIND_SPECIAL_CAUGHT = 14;
constexpr u8 KIND_ESCAPED = 15;
constexpr u8 KIND_LOST = 16;
constexpr u8 KIND_HOME_EVENT_FIRST = 17;  // 17–23: home-screen events 1–7
constexpr u8 KIND_HOME_EVENT_LAST = 23;
constexpr u8 KIND_WALK_START = 25;
constexpr u8 KIND_HOURLY = 27;
constexpr u8 KIND_GIFT_RECEIVED = 28;
constexpr u8 KIND_CREATURE_RECEIVED = 29;

// Kinds whose value is looked up among the route's items. 17 is home-screen event 1, the one home
// event whose words name an item.
bool names_an_item(u8 kind) {
    return (kind >= KIND_PRESENT_FIRST && kind <= KIND_ITEM_FOUND) || kind == KIND_HOME_EVENT_FIRST;
}
bool names_a_creature(u8 kind) { return kind >= KIND_CREATURE_CAUGHT && kind <= KIND_LOST; }

// A negative index means the lookup found no such item on the route; the id is then shown with a
// note saying so.
std::string item_words(const JournalEntry& entry) {
    if (entry.route_item < 0) return "item " + named(entry.item_name, entry.value) + " (not on this route)";
    return "route item " + std::to_string(entry.route_item) + " (" + named(entry.item_name, entry.value) + ")";
}

std::string creature_words(const JournalEntry& entry) {
    if (entry.route_creature < 0) return "creature " + named(entry.creature_name, entry.creature_id);
    return "route creature " + std::to_string(entry.route_creature) + " (" + named(entry.creature_name, entry.creature_id) + ")";
}

// `event` is the number within the home range, 1 to 7, not the kind byte. Events 5 and 6 have no
// values to show and give an empty string.
std::string home_event_words(u8 event, const JournalEntry& entry) {
    switch (event) {
    case 1: return "found " + item_words(entry);
    case 2: return "50 watts";
    case 3: return "20 watts";
    case 4: return "10 watts";
    case 7: return "a new companion joined";
    default: return "";
    }
}

}  // namespace

// Wider than names_an_item: a special gift carries an item id too, but decode_journal doesn't look
// it up on the route, so journal_details words it without a route index.
bool journal_names_an_item(u8 kind) { return names_an_item(kind) || kind == KIND_SPECIAL_GIFT; }
bool journal_names_a_creature(u8 kind) { return names_a_creature(kind); }

std::string journal_details(const JournalEntry& entry) {
    u8 kind = entry.kind;
    if (kind >= KIND_PRESENT_FIRST && kind <= KIND_PRESENT_LAST) {
        return item_words(entry) + "; the partner walked " + std::to_string(entry.partner_steps) + " steps today";
    }
    // Kind 17 becomes event 1 and kind 20 becomes event 4, which reads "10 watts".
    if (kind >= KIND_HOME_EVENT_FIRST && kind <= KIND_HOME_EVENT_LAST)
        return home_event_words(static_cast<u8>(kind - KIND_HOME_EVENT_FIRST + 1), entry);
    switch (kind) {
    case KIND_ITEM_FOUND: return item_words(entry);
    case KIND_SPECIAL_GIFT: return "item " + named(entry.item_name, entry.value);
    case KIND_CREATURE_CAUGHT:
    case KIND_SPECIAL_CAUGHT:
    case KIND_ESCAPED:
    case KIND_LOST: return creature_words(entry);
    default: return "";
    }
}

std::string journal_kind_words(u8 kind) {
    if (kind >= KIND_PRESENT_FIRST && kind <= KIND_PRESENT_LAST) return "present from a partner walker";
    if (kind >= KIND_HOME_EVENT_FIRST && kind <= KIND_HOME_EVENT_LAST)
        return "home-screen event " + std::to_string(kind - KIND_HOME_EVENT_FIRST + 1);
    switch (kind) {
    case KIND_ITEM_FOUND: return "item found";
    case KIND_SPECIAL_GIFT: return "special gift found";
    case KIND_CREATURE_CAUGHT: return "creature caught";
    case KIND_SPECIAL_CAUGHT: return "special creature caught";
    case KIND_ESCAPED: return "creature escaped";
    case KIND_LOST: return "encounter lost";
    case KIND_WALK_START: return "walk started";
    case KIND_HOURLY: return "hourly entry";
    case KIND_GIFT_RECEIVED: return "gift received";
    case KIND_CREATURE_RECEIVED: return "special creature received";
    default: return "unknown kind " + std::to_string(kind);
    }
}

// 90061 seconds is one day and 3661 seconds over, so it gives "day 1 01:01:01". The largest u32
// gives day 49710, well within the buffer.
std::string clock_words(u32 clock_seconds) {
    char text[48];
    u32 day = clock_seconds / 86400, second = clock_seconds % 86400;
    std::snprintf(text, sizeof text, "day %u %02u:%02u:%02u", day, second / 3600, second / 60 % 60, second % 60);
    return text;
}

std::vector<JournalEntry> decode_journal(const ImageView& image, u8 next, const Route& route) {
    std::vector<JournalEntry> entries;
    // With `next` at 5 the slots are read 5 to 22, then 0 to 4; a `next` of 30 starts at slot 7.
    int first = next % JOURNAL_RING;  // the walker wraps a position outside the ring
    for (int step = 0; step < JOURNAL_RING; ++step) {
        int index = (first + step) % JOURNAL_RING;
        u32 base = JOURNAL_FIRST_ENTRY + ENTRY_LENGTH * index;
        u8 kind = image.at(base + KIND_OFFSET);
        // Kind 0 marks a slot without an entry. Any other byte is kept, so an erased slot of 0xFF
        // shows up as "unknown kind 255".
        if (kind == 0) continue;
        JournalEntry entry;
        // The slot number in the ring, not the place in the returned list, which differs once the
        // order is rotated or slots are skipped.
        entry.index = index;
        entry.kind = kind;
        entry.clock_seconds = image.be32(base);
        entry.companion_id = image.be16(base + 10);
        entry.creature_id = image.be16(base + 12);
        entry.value = image.be16(base + 14);
        entry.event_steps = image.be16(base + 120);
        entry.today_steps = image.be32(base + 124);
        if (names_an_item(kind)) entry.route_item = route_item_index(route, entry.value);
        if (names_a_creature(kind)) entry.route_creature = route_creature_index(route, entry.creature_id);
        entry.partner_steps = image.be32(base + 128);
        entry.what = journal_kind_words(kind);
        entries.push_back(entry);
    }
    // A walk start clears the journal before it is written, and the writer steps over it
    // afterwards: it is older than every other entry wherever the ring has come to.
    std::stable_partition(entries.begin(), entries.end(),
                          [](const JournalEntry& e) { return e.kind == KIND_WALK_START; });
    return entries;
}
