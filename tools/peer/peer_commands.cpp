/*
 * Turns command outcomes and the pack's library into text and JSON, and settles send-walk's route
 * and pal. report_command builds both forms of a result at once: an EEPROM image in the outcome
 * goes through the inspector, gets its names from the library and ends up as JSON under "walker"
 * and as text in details. routes_listing and routes_json walk the same library and share name_of.
 * Nothing is printed here; peer_main picks the form to print.
 */
#include "tools/peer/peer_commands.h"

#include <cstdio>
#include <ctime>

#include "tools/inspect/inspect_walker.h"
#include "tools/inspect/pack_names.h"
#include "tools/inspect/report_json.h"
#include "tools/inspect/report_text.h"

namespace {

// The command's own values for --json.
nlohmann::json command_values(const PeerCommand& command, const PeerOutcome& outcome) {
    // The owner is taken from the outcome, the other values from the command as sent. read and
    // return-walk have none of their own and give an empty object, since their result is the
    // walker report.
    switch (command.kind) {
    case PeerCommandKind::register_walker: return {{"owner", outcome.owner}};
    case PeerCommandKind::send_walk:
        // The pal's number goes out under both keys, as the option too has the two names --pal and
        // --companion.
        return {{"route", command.number}, {"pal", command.pal}, {"companion", command.pal}, {"clock_seconds", command.clock_seconds}};
    case PeerCommandKind::gift_item: return {{"gift", "item"}, {"number", command.number}};
    case PeerCommandKind::gift_special: return {{"gift", "special"}, {"number", command.number}};
    case PeerCommandKind::event: return {{"event", command.number}};
    case PeerCommandKind::sync_clock: return {{"clock_seconds", command.clock_seconds}};
    case PeerCommandKind::factory_test: return {{"mode", command.number}};
    case PeerCommandKind::motion_test: return {{"limits", command.limits}};
    case PeerCommandKind::read:
    case PeerCommandKind::return_walk: break;
    }
    return nlohmann::json::object();
}

// The image must fit files.eeprom, as the copy runs for the length of the image. There is no ROM
// file in this case, so the inspector gets a signature with only its source filled in.
WalkerReport report_of_image(const std::vector<u8>& image, const ContentLibrary& library, const std::string& library_source) {
    WalkerFiles files;
    std::copy(image.begin(), image.end(), files.eeprom.begin());
    files.facts.path = "(read over infrared)";
    files.facts.bytes_read = files.eeprom.size();
    RomSignature no_rom;
    no_rom.source = "read over infrared";
    WalkerReport report = inspect_walker(files, no_rom);
    name_from_library(report, library, library_source);
    return report;
}

// An id in neither list gives "?", so a listing still prints.
std::string name_of(const ContentLibrary& library, u16 id) {
    if (const PackCreature* creature = library.creature(id)) return creature->name;
    if (const PackItem* item = library.item(id)) return item->name;
    return "?";
}

std::string hex_id(u16 id) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", id);
    return text;
}

// Steps 0 and chance 40 give "any time, 40%"; 500 and 30 give "from 500 steps, 30%".
std::string when_words(int steps, int chance) {
    return (steps == 0 ? std::string("any time") : "from " + std::to_string(steps) + " steps") + ", " +
           std::to_string(chance) + "%";
}

}  // namespace

std::string routes_listing(const ContentLibrary& library) {
    std::string text = "Routes (send-walk --route NUMBER or NAME):\n";
    for (const PackRoute& route : library.routes) {
        text += "  " + std::to_string(route.number) + "  " + route.name + " (variant " + route.variant + ")\n";
        for (const PackRouteCreature& creature : route.creatures)
            text += "       meets " + name_of(library, creature.id) + " " + hex_id(creature.id) + ", level " +
                    std::to_string(creature.level) + ", " + when_words(creature.steps, creature.chance) + "\n";
        text += "       finds";
        // Items are listed by name and id alone; their steps and chances are in the JSON form.
        for (std::size_t i = 0; i < route.items.size(); ++i)
            text += std::string(i == 0 ? " " : ", ") + name_of(library, route.items[i].id) + " " + hex_id(route.items[i].id);
        text += "\n";
    }
    text += "Pals (send-walk --pal NUMBER or NAME):\n";
    for (const PackPal& pal : library.pals)
        text += "  " + std::to_string(pal.number) + "  " + name_of(library, pal.creature) + " " + hex_id(pal.creature) +
                ", level " + std::to_string(pal.level) + "\n";
    return text;
}

nlohmann::json routes_json(const ContentLibrary& library) {
    nlohmann::json routes = nlohmann::json::array(), pals = nlohmann::json::array();
    for (const PackRoute& route : library.routes) {
        // Ids stay plain numbers in the JSON: 300 here is 0x012C in the listing.
        nlohmann::json creatures = nlohmann::json::array(), items = nlohmann::json::array();
        for (const PackRouteCreature& c : route.creatures)
            creatures.push_back({{"id", c.id}, {"name", name_of(library, c.id)}, {"level", c.level}, {"steps", c.steps}, {"chance", c.chance}});
        for (const PackRouteItem& item : route.items)
            items.push_back({{"id", item.id}, {"name", name_of(library, item.id)}, {"steps", item.steps}, {"chance", item.chance}});
        routes.push_back({{"number", route.number}, {"name", route.name}, {"variant", route.variant}, {"label", route.label},
                          {"creatures", creatures}, {"items", items}});
    }
    for (const PackPal& pal : library.pals)
        pals.push_back({{"number", pal.number}, {"id", pal.creature}, {"name", name_of(library, pal.creature)}, {"level", pal.level}});
    return {{"command", "routes"}, {"ok", true}, {"routes", routes}, {"pals", pals}};
}

// error must be empty on entry, because a non-empty one is what marks failure. The request is
// changed only when both lookups succeed; if both fail, the message names the route.
bool resolve_walk(const ContentLibrary& library, PeerRequest& request, std::string& error) {
    if (request.command.kind != PeerCommandKind::send_walk) return true;
    const PackRoute* route = library.find_route(request.route);
    const PackPal* pal = library.find_pal(request.pal);
    if (route == nullptr) error = "send-walk: the content pack has no route '" + request.route + "' (see `stepwalker-peer routes`)";
    else if (pal == nullptr) error = "send-walk: the content pack has no pal '" + request.pal + "' (see `stepwalker-peer routes`)";
    if (!error.empty()) return false;
    request.command.number = route->number;
    request.command.pal = pal->number;
    return true;
}

CommandReport report_command(const PeerCommand& command, const PeerOutcome& outcome, const ContentLibrary& library,
                             const std::string& library_source) {
    CommandReport report;
    report.ok = outcome.ok;
    report.line = outcome.line;
    report.json = outcome.ok ? command_values(command, outcome) : nlohmann::json{{"error", outcome.line}};
    report.json["ok"] = outcome.ok;
    if (outcome.ok) report.json["outcome"] = outcome.line;
    if (outcome.walk_may_have_ended) report.json["walk_may_have_ended"] = true;
    // Not tied to ok: a failed command whose outcome carries an image still reports it, and
    // peer_main prints the details after the error.
    if (!outcome.walker_image.empty()) {
        WalkerReport walker = report_of_image(outcome.walker_image, library, library_source);
        // Parsed back from text so that the report nests as an object and not as a quoted string.
        report.json["walker"] = nlohmann::json::parse(json_report(walker));
        report.details = text_report(walker);
    }
    report.json["command"] = command_name(command.kind);
    return report;
}

u32 walker_clock_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is the number of seconds east of UTC in force at that moment, summer time
    // included: 7200 at UTC+2.
    return walker_clock_from_unix(static_cast<std::int64_t>(now), local.tm_gmtoff);
}
