/*
 * Fills the name fields of a decoded report in place and leaves its ids as they are.
 * name_from_library walks the report part by part; name_route and name_journal take the two larger
 * parts, and lookups by id end in creature_name or item_name. An id the library lacks gives an
 * empty name, which the JSON report turns into null. Routes are matched by label, and the route's
 * number is itself one of the results.
 */
#include "tools/inspect/pack_names.h"

#include "tools/inspect/decode_journal.h"

namespace {

std::string creature_name(const ContentLibrary& library, u16 id) {
    const PackCreature* creature = library.creature(id);
    return creature ? creature->name : "";
}

std::string item_name(const ContentLibrary& library, u16 id) {
    const PackItem* item = library.item(id);
    return item ? item->name : "";
}

// The route block carries the label; the library's route with that label gives the name.
const PackRoute* route_with_label(const ContentLibrary& library, const std::string& label) {
    // Without this test an empty label would match a library route whose label is empty too.
    if (label.empty()) return nullptr;
    for (const PackRoute& route : library.routes)
        if (route.label == label) return &route;
    return nullptr;
}

void name_route(Route& route, const ContentLibrary& library) {
    route.companion.name = creature_name(library, route.companion.id);
    // The first pal in library order with this creature wins: once companion_pal is set, later
    // matches are passed over. 0 means no pal is known yet.
    for (const PackPal& pal : library.pals)
        if (pal.creature == route.companion.id && route.companion_pal == 0) route.companion_pal = pal.number;
    for (CreatureRecord& creature : route.creatures) creature.name = creature_name(library, creature.id);
    for (std::size_t k = 0; k < route.item_ids.size(); ++k) route.item_names[k] = item_name(library, route.item_ids[k]);
    // An unmatched label leaves number, name and variant_name as they were; the reports take
    // number 0 as an unnamed route.
    if (const PackRoute* known = route_with_label(library, route.label)) {
        route.number = known->number;
        route.name = known->name;
        route.variant_name = known->variant;
    }
}

void name_journal(std::vector<JournalEntry>& journal, const ContentLibrary& library) {
    for (JournalEntry& entry : journal) {
        entry.companion_name = creature_name(library, entry.companion_id);
        // value is read as an item id just for the kinds that name an item; other kinds keep their
        // item_name.
        if (journal_names_an_item(entry.kind)) entry.item_name = item_name(library, entry.value);
        if (journal_names_a_creature(entry.kind)) entry.creature_name = creature_name(library, entry.creature_id);
    }
}

}  // namespace

void name_from_library(WalkerReport& report, const ContentLibrary& library, const std::string& source) {
    report.names_from = source;
    name_route(report.route, library);
    for (auto& [slot, creature] : report.caught) creature.name = creature_name(library, creature.id);
    for (ItemSlot& slot : report.found) slot.name = item_name(library, slot.id);
    for (ItemSlot& slot : report.received) slot.name = item_name(library, slot.id);
    SpecialHoldings& specials = report.specials;
    if (specials.stored_creature) specials.stored_creature->name = creature_name(library, specials.stored_creature->id);
    if (specials.stored_gift_id) specials.stored_gift_name = item_name(library, *specials.stored_gift_id);
    name_journal(report.journal, library);
    if (report.last_visit) {
        report.last_visit->companion_name = creature_name(library, report.last_visit->companion_id);
        if (const PackRoute* known = route_with_label(library, report.last_visit->route_label))
            report.last_visit->route_name = known->name;
    }
}
