/*
 * Turns the finished report into one JSON object with ordered keys. json_report starts with the
 * file, formatting and state parts, merges in the walker's contents unless the image is blank, and
 * then adds the records and problems. The helpers each build the value for one part and change
 * nothing in the report. Keys come out in the order they are inserted, and many keys without a
 * value stay in place as null, so a reader still finds them.
 */
#include "tools/inspect/report_json.h"

#include <nlohmann/json.hpp>

#include "tools/inspect/decode_journal.h"
#include "tools/inspect/report_words.h"

namespace {

using Json = nlohmann::ordered_json;

// A name of the pack's, or null for an id it doesn't hold.
Json name_json(const std::string& name) { return name.empty() ? Json(nullptr) : Json(name); }

Json creature_json(const CreatureRecord& creature) {
    Json json = {{"id", creature.id}, {"name", name_json(creature.name)}, {"level", creature.level}, {"rare", creature.rare}};
    // Index 0 is a real route creature, so the test is for 0 or more; a negative index means it
    // isn't one of the route's and becomes null.
    json["route_creature"] = creature.route_index >= 0 ? Json(creature.route_index) : Json(nullptr);
    return json;
}

Json item_slots_json(const std::vector<ItemSlot>& slots) {
    // Json::array() makes an empty list print as []; a default Json would print as null.
    Json list = Json::array();
    for (const ItemSlot& slot : slots) {
        list.push_back({{"slot", slot.slot},
                        {"id", slot.id},
                        {"name", name_json(slot.name)},
                        {"route_item", slot.route_index >= 0 ? Json(slot.route_index) : Json(nullptr)}});
    }
    return list;
}

Json counters_json(const Counters& c) {
    // Sound level, contrast step and the route variant share settings_byte; the variant is bit 0,
    // so 0x05 gives true and 0x04 false.
    return {{"lifetime_steps", c.lifetime_steps}, {"watts", c.watts},
            {"clock_seconds", c.clock_seconds},   {"clock", clock_words(c.clock_seconds)},
            {"day_count", c.day_count},           {"hour_count", c.hour_count},
            {"minute_count", c.minute_count},     {"watt_step_remainder", c.watt_step_remainder},
            {"journal_next", c.journal_next},     {"sound_level", sound_level(c.settings_byte)},
            {"contrast_step", contrast_step(c.settings_byte)}, {"route_variant", (c.settings_byte & 1) != 0}};
}

Json file_json(const WalkerReport& report) {
    const SignatureCheck& s = report.signature;
    // rom_bytes may be empty, so it is tested before it is read; without it rom_signature is null
    // while rom still carries its path text.
    Json formatting = {{"verdict", formatting_key(s.verdict)},
                       {"identity_bytes", hex_bytes(s.image_bytes.data(), 8)},
                       {"rom_signature", s.rom_bytes ? Json(hex_bytes(s.rom_bytes->data(), 8)) : Json(nullptr)},
                       {"rom", s.rom_path}};
    Json state = {{"status", state_status_key(report.live.status)}, {"path", report.live.path}};
    // bytes appears for every status but absent, reason for refused alone; a reader must expect
    // these two keys to be missing.
    if (report.live.status != LiveState::Status::absent) state["bytes"] = report.live.bytes;
    if (report.live.status == LiveState::Status::refused) state["reason"] = report.live.reason;
    return {{"file",
             {{"path", report.file.path},
              {"bytes_read", report.file.bytes_read},
              {"longer_than_eeprom", report.file.longer_than_eeprom}}},
            {"formatting", formatting},
            {"state", state}};
}

Json live_json(const WalkerReport& report) {
    // The same status decides source and the two step counts: without a state that was read they
    // are null, which sets unknown apart from zero steps.
    bool live = report.live.status == LiveState::Status::read;
    Json counters = counters_json(current_counters(report));
    counters["source"] = live ? "state" : "eeprom";
    counters["today_steps"] = live ? Json(report.live.today_steps) : Json(nullptr);
    counters["event_steps"] = live ? Json(report.live.event_steps) : Json(nullptr);
    return counters;
}

Json specials_json(const SpecialHoldings& s, const Identity& identity) {
    // special_creature is the flag and stored_creature the record; the record is optional on its
    // own, so one can be set while the other is null. received_events comes from the identity
    // record and is listed here with the other special holdings.
    return {{"event_flags", s.event_flags},
            {"special_creature", s.special_creature},
            {"special_gift", s.special_gift},
            {"letter", s.letter},
            {"stamps", s.stamps},
            {"stored_creature", s.stored_creature ? creature_json(*s.stored_creature) : Json(nullptr)},
            {"stored_gift_id", s.stored_gift_id ? Json(*s.stored_gift_id) : Json(nullptr)},
            {"stored_gift_name", name_json(s.stored_gift_name)},
            {"received_events", identity.received_events},
            {"reward_claimed", s.reward_claimed}};
}

Json journal_json(const WalkerReport& report) {
    Json entries = Json::array();
    for (const JournalEntry& e : report.journal) {
        // kind, value and the ids are given as decoded, beside the worded what and details.
        // route_item and route_creature become null when negative, since 0 is a valid index.
        entries.push_back({{"index", e.index},
                           {"kind", e.kind},
                           {"what", e.what},
                           {"details", journal_details(e)},
                           {"clock_seconds", e.clock_seconds},
                           {"clock", clock_words(e.clock_seconds)},
                           {"value", e.value},
                           {"companion_id", e.companion_id},
                           {"creature_id", e.creature_id},
                           {"event_steps", e.event_steps},
                           {"today_steps", e.today_steps},
                           {"route_item", e.route_item >= 0 ? Json(e.route_item) : Json(nullptr)},
                           {"route_creature", e.route_creature >= 0 ? Json(e.route_creature) : Json(nullptr)},
                           {"item_name", name_json(e.item_name)},
                           {"creature_name", name_json(e.creature_name)},
                           {"companion_name", name_json(e.companion_name)}});
    }
    // next comes from the counters in force, so with a save state it can differ from journal_next
    // under saved_counters. position_out_of_range tells just that the position was outside the
    // range, not its value.
    return {{"next", current_counters(report).journal_next},
            {"position_out_of_range", report.journal_position_out_of_range.has_value()},
            {"entries", entries}};
}

Json partners_json(const WalkerReport& report) {
    Json partners = Json::array();
    for (const PartnerRecord& p : report.partners) {
        Json partner = {{"index", p.index}, {"met_today", p.met_today}};
        // The owner's data is given for partners met today; for the others the key stays, with
        // null. Both arms are Json so that the conditional has one type.
        partner["owner"] = p.met_today ? Json{{"name", p.owner.name}, {"number", p.owner.number}, {"serial", p.owner.serial}}
                                       : Json(nullptr);
        partners.push_back(partner);
    }
    return partners;
}

Json last_visit_json(const WalkerReport& report) {
    // nullptr turns into JSON null here, so last_visit is present even without a visit.
    if (!report.last_visit) return nullptr;
    const LastVisit& v = *report.last_visit;
    return {{"today_steps", v.today_steps},
            {"event_steps", v.event_steps},
            {"companion_id", v.companion_id},
            {"companion_name", name_json(v.companion_name)},
            {"route_label", v.route_label},
            {"route_name", name_json(v.route_name)}};
}

Json records_json(const WalkerReport& report) {
    Json records = Json::array();
    for (const RecordCheck& r : report.records) {
        // The two addresses are written as JSON numbers, in decimal, unlike the hex of the text
        // report.
        records.push_back({{"name", r.name},
                           {"primary", r.primary},
                           {"secondary", r.secondary},
                           {"length", r.length},
                           {"primary_valid", r.primary_valid},
                           {"secondary_valid", r.secondary_valid},
                           {"copies_differ", r.copies_differ},
                           {"never_written", r.never_written},
                           {"used", copy_used_key(r.used)}});
    }
    return records;
}

Json companion_json(const Route& route) {
    Json companion = creature_json(route.companion);
    // Pal number 0 means none is known, so it is tested as false, unlike the route indexes, where
    // 0 counts.
    companion["pal"] = route.companion_pal ? Json(route.companion_pal) : Json(nullptr);
    return companion;
}

Json walker_json(const WalkerReport& report) {
    const Route& route = report.route;
    Json creatures = Json::array();
    for (const CreatureRecord& c : route.creatures) creatures.push_back(creature_json(c));
    Json items = Json::array();
    // item_names runs parallel to item_ids, so k must index both. The ids are also written on
    // their own below, in the same order.
    for (std::size_t k = 0; k < route.item_ids.size(); ++k)
        items.push_back({{"id", route.item_ids[k]}, {"name", name_json(route.item_names[k])}});
    Json caught = Json::array();
    for (const auto& [slot, creature] : report.caught) {
        Json entry = creature_json(creature);
        // slot is added after the creature's own keys, so it comes last in the entry.
        entry["slot"] = slot;
        caught.push_back(entry);
    }
    const Owner& owner = report.owner;
    const Identity& id = report.identity;
    return {{"registered", is_registered(report)},
            {"companion_walks", companion_walks(report)},
            {"owner", {{"name", owner.name}, {"number", owner.number}, {"serial", owner.serial}}},
            {"identity",
             {{"flags", id.flags},
              {"group", id.group},
              {"registering_peer", id.registering_peer},
              {"walk_peer", id.walk_peer},
              {"peer_walk_number", id.peer_walk_number},
              {"walk_number", id.walk_number}}},
            {"companion", companion_json(route)},
            {"route",
             {{"sent", route.sent},
              {"label", route.label},
              {"number", route.number ? Json(route.number) : Json(nullptr)},
              {"name", name_json(route.name)},
              {"variant", route.variant},
              {"variant_name", name_json(route.variant_name)},
              {"creatures", creatures},
              {"item_ids", route.item_ids},
              {"items", items}}},
            {"counters", live_json(report)},
            {"saved_counters", counters_json(report.saved)},
            {"daily_steps", report.daily_steps},
            {"caught", caught},
            {"found_items", item_slots_json(report.found)},
            {"received_items", item_slots_json(report.received)},
            {"specials", specials_json(report.specials, report.identity)},
            {"journal", journal_json(report)},
            {"partners", partners_json(report)},
            {"last_visit", last_visit_json(report)}};
}

}  // namespace

std::string json_report(const WalkerReport& report) {
    Json json = file_json(report);
    json["names_from"] = name_json(report.names_from);
    json["blank"] = report.signature.verdict == Formatting::blank;
    // A blank image skips the walker's keys, but registered and companion_walks are still written,
    // as false, so these two can be read in both cases.
    if (report.signature.verdict != Formatting::blank) json.update(walker_json(report));
    else json.update(Json{{"registered", false}, {"companion_walks", false}});
    json["records"] = records_json(report);
    json["commit_pending"] = report.commit_pending;
    json["problems"] = report.problems();
    // Text is kept as UTF-8, not escaped to ASCII. A name with broken UTF-8 gets replacement
    // characters; the default handler would throw and lose the whole report.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
