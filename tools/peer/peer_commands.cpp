#include "tools/peer/peer_commands.h"

#include <ctime>

#include "tools/inspect/inspect_walker.h"
#include "tools/inspect/report_json.h"
#include "tools/inspect/report_text.h"

namespace {

// The command's own values for --json.
nlohmann::json command_values(const PeerCommand& command, const PeerOutcome& outcome) {
    switch (command.kind) {
    case PeerCommandKind::register_walker: return {{"owner", outcome.owner}};
    case PeerCommandKind::send_walk:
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

WalkerReport report_of_image(const std::vector<u8>& image) {
    WalkerFiles files;
    std::copy(image.begin(), image.end(), files.eeprom.begin());
    files.facts.path = "(read over infrared)";
    files.facts.bytes_read = files.eeprom.size();
    RomSignature no_rom;
    no_rom.source = "read over infrared";
    return inspect_walker(files, no_rom);
}

}  // namespace

CommandReport report_command(const PeerCommand& command, const PeerOutcome& outcome) {
    CommandReport report;
    report.ok = outcome.ok;
    report.line = outcome.line;
    report.json = outcome.ok ? command_values(command, outcome) : nlohmann::json{{"error", outcome.line}};
    report.json["ok"] = outcome.ok;
    if (outcome.ok) report.json["outcome"] = outcome.line;
    if (outcome.walk_may_have_ended) report.json["walk_may_have_ended"] = true;
    if (!outcome.walker_image.empty()) {
        WalkerReport walker = report_of_image(outcome.walker_image);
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
    return walker_clock_from_unix(static_cast<std::int64_t>(now), local.tm_gmtoff);
}
