#include "tools/peer/peer_commands.h"

#include <algorithm>
#include <ctime>
#include <fstream>

#include "firmware/infrared/packet_format.h"
#include "tools/inspect/inspect_walker.h"
#include "tools/inspect/report_json.h"
#include "tools/inspect/report_text.h"

namespace {

constexpr std::uint16_t OWNER_RECORD = 0x0083, OWNER_COPY = 0x0183;
constexpr std::size_t OWNER_LENGTH = 40, OWNER_NAME_AT = 4, OWNER_NAME_LENGTH = 16;
constexpr std::uint16_t IDENTITY_RECORD = 0x00ED, IDENTITY_COPY = 0x01ED;
constexpr std::size_t IDENTITY_LENGTH = 104, IDENTITY_OWNER_AT = 16;
constexpr std::uint16_t SETTINGS_RECORD = 0x00AC;
constexpr std::size_t SETTINGS_LENGTH = 64;
constexpr std::uint16_t TEST_LIMITS = 0x0008;
constexpr std::size_t TEST_LIMITS_LENGTH = 8;
constexpr std::uint8_t FACTORY_MODE_REWRITE_AND_RESET = 3;

// The peer record's fields (104 bytes).
constexpr std::size_t PEER_RECORD_LENGTH = 104, RECORD_EVENT = 90, RECORD_DAY_START = 91, RECORD_GROUP = 92,
                      RECORD_CLOCK = 96;
constexpr std::uint8_t KEEP_DAY_START = 0xFF;
constexpr std::uint8_t PEER_GROUP = 0x01;  // walkers meet only walkers of the same group
constexpr std::uint8_t PEER_ID[4] = {'P', 'E', 'E', 'R'};

// The parts of the EEPROM the walker's report decodes, read back over the link.
struct Range {
    std::uint16_t first;
    std::uint16_t end;
};
constexpr Range READ_RANGES[] = {{0x0000, 0x0300}, {0x8F00, 0x8FC0}, {0xB800, 0xBF00}, {0xCE80, 0xDE24}, {0xDE24, 0xF400}};

// Seconds between 1970-01-01 and 2000-01-01.
constexpr std::int64_t UNIX_TO_WALKER_EPOCH = 946684800;

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count)};
}

std::vector<std::uint8_t> read_file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

CommandOutcome failure(const std::string& line) {
    CommandOutcome outcome;
    outcome.line = line;
    outcome.json = {{"ok", false}, {"error", line}};
    return outcome;
}

CommandOutcome success(const std::string& line, nlohmann::json json = nlohmann::json::object()) {
    CommandOutcome outcome;
    outcome.ok = true;
    outcome.line = line;
    json["ok"] = true;
    json["outcome"] = line;
    outcome.json = std::move(json);
    return outcome;
}

std::vector<std::uint8_t> peer_record(std::uint32_t clock, std::uint8_t event) {
    std::vector<std::uint8_t> record(PEER_RECORD_LENGTH, 0);
    for (std::size_t i = 0; i < 4; ++i) record[i] = PEER_ID[i];
    record[RECORD_EVENT] = event;
    record[RECORD_DAY_START] = KEEP_DAY_START;
    record[RECORD_GROUP] = PEER_GROUP;
    for (std::size_t i = 0; i < 4; ++i) record[RECORD_CLOCK + i] = static_cast<std::uint8_t>(clock >> (24 - 8 * i));
    return record;
}

// The pack's owner record with the name in place (padded with zero bytes).
std::vector<std::uint8_t> owner_record(const ContentPack& pack, const std::string& name) {
    std::vector<std::uint8_t> owner = slice(pack.image, OWNER_RECORD, OWNER_LENGTH);
    if (name.empty()) return owner;
    for (std::size_t i = 0; i < OWNER_NAME_LENGTH; ++i)
        owner[OWNER_NAME_AT + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
    return owner;
}

std::string owner_name(const std::vector<std::uint8_t>& owner) {
    std::string name;
    for (std::size_t i = OWNER_NAME_AT; i < OWNER_NAME_AT + OWNER_NAME_LENGTH && owner[i] != 0; ++i)
        name += static_cast<char>(owner[i]);
    return name;
}

CommandOutcome register_walker(PeerSession& peer, const PeerCommand& command, const ContentPack& pack) {
    std::vector<std::uint8_t> owner = owner_record(pack, command.owner);
    std::vector<std::uint8_t> identity = slice(pack.image, IDENTITY_RECORD, IDENTITY_LENGTH);
    std::copy(owner.begin(), owner.end(), identity.begin() + IDENTITY_OWNER_AT);
    std::vector<EepromRun> pages = runs_outside(runs_outside(pack.writes, ROUTE_AREA, ROUTE_AREA_END), VISIT_AREA, VISIT_AREA_END);
    if (!write_runs(peer, pages)) return failure("register: the walker did not acknowledge the content pack's pages");
    if (!write_redundant_record(peer, OWNER_RECORD, OWNER_COPY, owner) ||
        !write_redundant_record(peer, IDENTITY_RECORD, IDENTITY_COPY, identity))
        return failure("register: the walker did not acknowledge the owner and identity records");
    if (!peer.request_reset(true)) return failure("register: no fitting reply to the full reset (0x2A)");
    peer.end();
    std::string name = owner_name(owner);
    return success("registered the walker for " + name, {{"owner", name}});
}

CommandOutcome send_walk(PeerSession& peer, const PeerCommand& command, const ContentPack& pack) {
    if (!stage_walk(peer, pack.writes)) return failure("send-walk: the walker did not acknowledge the route");
    // No clock in the record: the walker keeps its own (sync-clock sets it).
    if (!peer.send_peer_record(ir::cmd::peer_record_c, peer_record(0, 0)))
        return failure("send-walk: no fitting reply to the peer record (0x52)");
    if (!peer.start_walk()) return failure("send-walk: no fitting reply to the walk start (0x38)");
    peer.end();
    return success("sent a walk: route " + std::to_string(command.number) + " with companion " + std::to_string(command.companion),
                   {{"route", command.number}, {"companion", command.companion}});
}

// Reads the identity (which also stores the live counters in the EEPROM) and the parts of
// the EEPROM the report decodes; the rest of the image stays 0xFF.
bool read_walker(PeerSession& peer, WalkerReport& report, std::string& error) {
    if (!peer.read_identity()) {
        error = "no fitting reply to the identity request (0x20)";
        return false;
    }
    WalkerFiles files;
    for (const Range& range : READ_RANGES) {
        std::optional<std::vector<std::uint8_t>> bytes = peer.read_eeprom(range.first, range.end - range.first);
        if (!bytes) {
            error = "no fitting reply to a read of the EEPROM (0x0C)";
            return false;
        }
        std::copy(bytes->begin(), bytes->end(), files.eeprom.begin() + range.first);
    }
    files.facts.path = "(read over infrared)";
    files.facts.bytes_read = files.eeprom.size();
    RomSignature no_rom;
    no_rom.source = "read over infrared";
    report = inspect_walker(files, no_rom);
    return true;
}

std::string short_summary(const WalkerReport& report) {
    return std::string(report.identity.flags & 1 ? "registered" : "not registered") + " walker of " +
           (report.owner.name.empty() ? "nobody" : report.owner.name) + ": " + std::to_string(report.saved.lifetime_steps) +
           " steps, " + std::to_string(report.saved.watts) + " watts, " + std::to_string(report.caught.size()) + " caught, " +
           std::to_string(report.found.size()) + " found, " + std::to_string(report.received.size()) + " received, " +
           std::to_string(report.journal.size()) + " journal entries";
}

CommandOutcome read_command(PeerSession& peer, bool end_the_walk) {
    WalkerReport report;
    std::string error;
    if (!read_walker(peer, report, error)) return failure(std::string(end_the_walk ? "return-walk: " : "read: ") + error);
    std::string line = short_summary(report);
    if (end_the_walk) {
        if (!peer.end_walk()) return failure("return-walk: no fitting reply to the walk end (0x4E)");
        line = "the walk ended; brought back: " + line;
    } else {
        peer.end();
    }
    CommandOutcome outcome = success(line, {{"walker", nlohmann::json::parse(json_report(report))}});
    outcome.details = text_report(report);
    return outcome;
}

CommandOutcome gift(PeerSession& peer, const PeerCommand& command) {
    std::uint8_t n = static_cast<std::uint8_t>(command.number);
    if (command.kind == PeerCommandKind::gift_item) {
        if (!peer.give_gift_flag(static_cast<std::uint8_t>(ir::cmd::gift_flag_first + 2 * n)))
            return failure("gift item: no fitting reply to the gift");
        return success("gave item gift " + std::to_string(n), {{"gift", "item"}, {"number", n}});
    }
    std::uint8_t first = n < 4 ? ir::cmd::special_gift_first : ir::cmd::special_gift_full_first;
    if (!peer.give_special_gift(static_cast<std::uint8_t>(first + 2 * (n % 4))))
        return failure("gift special: no fitting reply to the gift");
    return success("gave special gift " + std::to_string(n), {{"gift", "special"}, {"number", n}});
}

CommandOutcome offer_event(PeerSession& peer, const PeerCommand& command) {
    std::uint8_t event = static_cast<std::uint8_t>(command.number);
    std::optional<PeerPacket> reply = peer.offer_event(ir::cmd::event_offer_first, peer_record(0, event));
    if (!reply) return failure("event: no fitting reply to the offer (0xA0)");
    if (reply->cmd == ir::cmd::refuse_b)
        return failure("the walker refused event " + std::to_string(event) + ": it has received it before (result 6)");
    peer.end();
    return success("the walker accepted event " + std::to_string(event), {{"event", event}});
}

CommandOutcome sync_clock(PeerSession& peer) {
    std::uint32_t clock = walker_clock_now();
    if (!peer.send_peer_record(ir::cmd::peer_record_a, peer_record(clock, 0)))
        return failure("sync-clock: no fitting reply to the peer record (0x32)");
    peer.end();
    return success("set the walker's clock to this computer's", {{"clock_seconds", clock}});
}

// Sends back what the walker holds, so that only the mode decides what changes.
CommandOutcome factory_test(PeerSession& peer, const PeerCommand& command) {
    std::optional<std::vector<std::uint8_t>> owner = peer.read_eeprom(OWNER_RECORD, OWNER_LENGTH);
    std::optional<std::vector<std::uint8_t>> settings = peer.read_eeprom(SETTINGS_RECORD, SETTINGS_LENGTH);
    std::optional<std::vector<std::uint8_t>> limits = peer.read_eeprom(TEST_LIMITS, TEST_LIMITS_LENGTH);
    if (!owner || !settings || !limits) return failure("factory-test: no fitting reply to a read of the EEPROM (0x0C)");
    std::vector<std::uint8_t> setup = *owner;
    setup.insert(setup.end(), settings->begin(), settings->end());
    setup.insert(setup.end(), limits->begin(), limits->end());
    setup.push_back(static_cast<std::uint8_t>(command.number));
    if (!peer.factory_setup(setup)) return failure("factory-test: no fitting reply to the factory set-up (0xF0)");
    peer.end();
    std::string line = "the walker runs its self test (mode " + std::to_string(command.number) + ")";
    if (command.number == FACTORY_MODE_REWRITE_AND_RESET) line += " and then resets";
    return success(line, {{"mode", command.number}});
}

CommandOutcome motion_test(PeerSession& peer, const PeerCommand& command) {
    if (!peer.set_motion_limits(command.limits)) return failure("motion-test: no fitting reply to the test limits (0xFE)");
    peer.end();
    return success("the walker runs its motion test", {{"limits", command.limits}});
}

}  // namespace

bool load_content_pack(const std::string& folder, ContentPack& pack, std::string& error) {
    if (!read_eeprom_writes(folder + "/demo-walker.writes", pack.writes, error)) {
        error = "the content pack is missing: " + error;
        return false;
    }
    pack.image = read_file_bytes(folder + "/demo-walker.bin");
    if (pack.image.size() != 0x10000) {
        error = "the content pack is missing: can't read " + folder + "/demo-walker.bin";
        return false;
    }
    return true;
}

std::uint32_t walker_clock_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::int64_t local_seconds = static_cast<std::int64_t>(now) + local.tm_gmtoff;
    return static_cast<std::uint32_t>(local_seconds - UNIX_TO_WALKER_EPOCH);
}

CommandOutcome run_peer_command(PeerSession& peer, const PeerCommand& command, const ContentPack& pack) {
    CommandOutcome outcome;
    switch (command.kind) {
        case PeerCommandKind::register_walker: outcome = register_walker(peer, command, pack); break;
        case PeerCommandKind::send_walk: outcome = send_walk(peer, command, pack); break;
        case PeerCommandKind::read: outcome = read_command(peer, false); break;
        case PeerCommandKind::return_walk: outcome = read_command(peer, true); break;
        case PeerCommandKind::gift_item:
        case PeerCommandKind::gift_special: outcome = gift(peer, command); break;
        case PeerCommandKind::event: outcome = offer_event(peer, command); break;
        case PeerCommandKind::sync_clock: outcome = sync_clock(peer); break;
        case PeerCommandKind::factory_test: outcome = factory_test(peer, command); break;
        case PeerCommandKind::motion_test: outcome = motion_test(peer, command); break;
    }
    if (!outcome.ok) peer.end();  // leave the walker's connection rather than let it time out
    outcome.json["command"] = command_name(command.kind);
    return outcome;
}
