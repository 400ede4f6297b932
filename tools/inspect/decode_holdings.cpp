/*
 * Reads a walker's holdings out of an image at fixed addresses: the route, its companion, caught
 * creatures, item slots, special gifts and daily steps. The route is decoded first, because the
 * decoders of creatures and items take it to turn each id into an index in the route's own lists.
 * An id the route doesn't list still comes through, with index -1. The daily steps need the image
 * alone.
 */
#include "tools/inspect/decode_holdings.h"

#include "firmware/journal/walk_data.h"

namespace {

constexpr u32 CREATURE_LEVEL = 13;  // bits 0–6
constexpr u32 CREATURE_LOOKS = 14;  // bit 1: a rare colouring
constexpr u32 ROUTE_LABEL = 16;
constexpr u32 ROUTE_LABEL_LENGTH = 22;
constexpr u32 DAILY_HISTORY = 0xCEF0;  // seven u32 BE, the most recent day first
constexpr u32 STORED_SPECIAL_CREATURE = 0xBA44;
constexpr u32 STORED_GIFT_ID = 0xBD46;
constexpr u8 EVENT_LETTER = 0x10;

// A slot is empty only when both bytes of its id are zero, so an erased slot of 0xFF bytes counts
// as in use.
bool slot_in_use(const ImageView& image, u32 address) { return image.at(address) != 0 || image.at(address + 1) != 0; }

// Empty slots are skipped but the rest keep their position: with slots 0 and 2 filled, the result
// has two entries, numbered 0 and 2.
std::vector<ItemSlot> decode_item_slots(const ImageView& image, u32 first, int count, const Route& route) {
    std::vector<ItemSlot> slots;
    for (int slot = 0; slot < count; ++slot) {
        u32 address = first + walk_data::item_slot_length * slot;
        if (!slot_in_use(image, address)) continue;
        u16 id = image.be16(address);
        ItemSlot held;
        held.slot = slot;
        held.id = id;
        held.route_index = route_item_index(route, id);
        slots.push_back(held);
    }
    return slots;
}

}  // namespace

CreatureRecord decode_creature(const ImageView& image, u32 address, const Route& route) {
    CreatureRecord creature;
    creature.id = image.be16(address);
    // The top bit isn't part of the level and is masked off: 0xB2 reads as level 50.
    creature.level = image.at(address + CREATURE_LEVEL) & 0x7F;
    creature.rare = (image.at(address + CREATURE_LOOKS) & 0x02) != 0;
    creature.route_index = route_creature_index(route, creature.id);
    return creature;
}

// Gives the first match when the route lists an id twice, and -1 when it lists it nowhere.
int route_item_index(const Route& route, u16 id) {
    for (int i = 0; i < 10; ++i)
        if (route.item_ids[i] == id) return i;
    return -1;
}

int route_creature_index(const Route& route, u16 id) {
    for (int i = 0; i < 3; ++i)
        if (route.creatures[i].id == id) return i;
    return -1;
}

Route decode_route(const ImageView& image, bool variant) {
    Route route;
    // A block of nothing but 0xFF means no route was sent; the fields below are filled in all the
    // same, so callers check this flag first.
    route.sent = !image.all_equal(walk_data::route_block, walk_data::route_block_length, 0xFF);
    route.variant = variant;
    route.label = image.text(walk_data::route_block + ROUTE_LABEL, ROUTE_LABEL_LENGTH);
    for (int i = 0; i < 10; ++i) route.item_ids[i] = image.be16(walk_data::route_item_ids + 2 * i);
    Route unmatched;  // the route's own creatures are matched against themselves below
    for (int i = 0; i < 3; ++i)
        route.creatures[i] = decode_creature(image, walk_data::route_creatures + 16 * i, unmatched);
    for (int i = 0; i < 3; ++i) route.creatures[i].route_index = i;
    // Comes after the loops above, since the companion's index is looked up in the creatures they
    // fill in.
    route.companion = decode_creature(image, walk_data::companion_record, route);
    return route;
}

std::vector<std::pair<int, CreatureRecord>> decode_caught(const ImageView& image, const Route& route) {
    std::vector<std::pair<int, CreatureRecord>> caught;
    for (int slot = 0; slot < 3; ++slot) {
        u32 address = walk_data::caught_slots + walk_data::caught_slot_length * slot;
        if (slot_in_use(image, address)) caught.emplace_back(slot, decode_creature(image, address, route));
    }
    return caught;
}

std::vector<ItemSlot> decode_found(const ImageView& image, const Route& route) {
    return decode_item_slots(image, walk_data::found_slots, 3, route);
}

std::vector<ItemSlot> decode_received(const ImageView& image, const Route& route) {
    return decode_item_slots(image, walk_data::received_slots, 10, route);
}

SpecialHoldings decode_specials(const ImageView& image, const Route& route) {
    SpecialHoldings specials;
    u8 flags = image.at(walk_data::event_flags);
    specials.event_flags = flags;
    specials.special_creature = (flags & walk_data::EVENT_SPECIAL_CREATURE) != 0;
    specials.special_gift = (flags & walk_data::EVENT_SPECIAL_GIFT) != 0;
    specials.letter = (flags & EVENT_LETTER) != 0;
    // Bits 0 to 3 are the stamps: flags of 0x05 set stamps 0 and 2.
    for (int k = 0; k < 4; ++k) specials.stamps[k] = (flags & (1u << k)) != 0;
    if (specials.special_creature) specials.stored_creature = decode_creature(image, STORED_SPECIAL_CREATURE, route);
    // Goes by the stored id itself, not by the special gift's flag, so the two can differ.
    if (slot_in_use(image, STORED_GIFT_ID)) specials.stored_gift_id = image.be16(STORED_GIFT_ID);
    specials.reward_claimed = (image.at(walk_data::reward_flags) & 0x01) != 0;
    return specials;
}

std::array<u32, 7> decode_daily_steps(const ImageView& image) {
    std::array<u32, 7> days{};
    // Day 0 is the most recent; day 6 is read at 0xCF08.
    for (u32 day = 0; day < 7; ++day) days[day] = image.be32(DAILY_HISTORY + 4 * day);
    return days;
}
