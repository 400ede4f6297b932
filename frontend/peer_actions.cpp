/*
 * Carries out one peer command on a walker over a PeerSession and reports it as a PeerOutcome with
 * a line of text. connect_and_run waits for the connection, run_peer_command passes the command
 * through run_command to the coroutine for its kind, and an outcome that is not ok makes
 * run_peer_command end the connection. The coroutines write in a fixed order, with the step that
 * makes the walker act, such as a reset or a walk start, after the data it needs. The session and
 * the content pack are held by reference and must outlive the task.
 */
#include "frontend/peer_actions.h"

#include <algorithm>

#include "device/eeprom_routines.h"
#include "firmware/infrared/packet_format.h"
#include "frontend/walker_summary.h"

namespace {

constexpr std::size_t OWNER_NAME_AT = 4, OWNER_NAME_LENGTH = 16;
constexpr std::size_t IDENTITY_OWNER_AT = 16;  // the identity record carries the owner record from here
constexpr u16 OWNER_NAME_PICTURE = 0x1250;     // 80×16, My Card
constexpr u16 TEST_LIMITS = 0x0008;
constexpr std::size_t TEST_LIMITS_LENGTH = 8;
// Only the wording of the outcome depends on this value; factory_test sends whatever mode the
// command holds.
constexpr int FACTORY_MODE_REWRITE_AND_RESET = 3;

// The peer record's fields (104 bytes).
constexpr std::size_t PEER_RECORD_LENGTH = 104, RECORD_EVENT = 90, RECORD_DAY_START = 91, RECORD_GROUP = 92,
                      RECORD_CLOCK = 96;
constexpr u8 KEEP_DAY_START = 0xFF;
constexpr u8 PEER_GROUP = 0x01;  // walkers meet only walkers of the same group
constexpr u8 PEER_ID[4] = {'P', 'E', 'E', 'R'};

// The records a registration copies from the pack's walker, besides the owner and identity
// that carry the new owner, so that the walker holds every record a fresh walker of ours holds:
// the hourly check's record, the display settings and the commit marker (no commit pending).
constexpr RedundantRecord COPIED_RECORDS[] = {HOURLY_RECORD, DISPLAY_SCRIPT_RECORD, COMMIT_MARKER_RECORD};

// The parts of the EEPROM the walker's report decodes, read back over the link.
struct Range {
    u16 first;
    // One past the last byte read, so {0x0000, 0x0300} asks for 0x300 bytes.
    u32 end;
};
constexpr Range READ_RANGES[] = {{0x0000, 0x0300}, {0x8F00, 0x8FC0}, {0xB800, 0xBF00}, {0xCE80, 0xDE24}, {0xDE24, 0xF400}};

// Seconds between 1970-01-01 and 2000-01-01.
constexpr std::int64_t UNIX_TO_WALKER_EPOCH = 946684800;

// What the walker's gift screen shows for each gift command (the pack's message lines and
// names): item gifts 0–3 give the four stamps; special gifts 0–3 a letter, the special pal,
// the special item and a new route.
constexpr const char* ITEM_GIFT_SHOWS = "\"A new stamp!\"";
constexpr const char* SPECIAL_GIFT_SHOWS[4] = {"\"A letter came!\"", "the special pal Twinkle",
                                               "the special item Moon Lantern", "\"New route opened!\""};

// There is no bounds check: at + count must not exceed the size of bytes.
std::vector<u8> slice(const std::vector<u8>& bytes, std::size_t at, std::size_t count) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count)};
}

// ok keeps its default of false, which is what tells run_peer_command to end the connection.
PeerOutcome failure(const std::string& line) {
    PeerOutcome outcome;
    outcome.line = line;
    return outcome;
}

PeerOutcome success(const std::string& line) {
    PeerOutcome outcome;
    outcome.ok = true;
    outcome.line = line;
    return outcome;
}

// Fields that are not set here stay zero. The clock is stored high byte first: 0x01020304 becomes
// 01 02 03 04 at bytes 96 to 99.
std::vector<u8> peer_record(u32 clock, u8 event) {
    std::vector<u8> record(PEER_RECORD_LENGTH, 0);
    std::copy(std::begin(PEER_ID), std::end(PEER_ID), record.begin());
    record[RECORD_EVENT] = event;
    record[RECORD_DAY_START] = KEEP_DAY_START;
    record[RECORD_GROUP] = PEER_GROUP;
    for (std::size_t i = 0; i < 4; ++i) record[RECORD_CLOCK + i] = static_cast<u8>(clock >> (24 - 8 * i));
    return record;
}

// The pack's owner record with the name in place (padded with zero bytes).
std::vector<u8> owner_record(const ContentPack& pack, const std::string& name) {
    std::vector<u8> owner = slice(pack.image, IDENTITY_IMAGE_RECORD.primary, IDENTITY_IMAGE_RECORD.length);
    if (name.empty()) return owner;
    // All 16 bytes are rewritten so that nothing of the pack's longer name remains behind a
    // shorter one. A longer name is cut at 16 bytes, and one of exactly 16 has no zero after it.
    for (std::size_t i = 0; i < OWNER_NAME_LENGTH; ++i) owner[OWNER_NAME_AT + i] = i < name.size() ? static_cast<u8>(name[i]) : 0;
    return owner;
}

// Stops at the first zero or after 16 bytes; the second limit matters for a name that fills the
// field and has no terminator.
std::string owner_name(const std::vector<u8>& owner) {
    std::string name;
    for (std::size_t i = OWNER_NAME_AT; i < OWNER_NAME_AT + OWNER_NAME_LENGTH && owner[i] != 0; ++i) name += static_cast<char>(owner[i]);
    return name;
}

// Hands the same bytes to both addresses of the record, primary and secondary, so callers supply
// them once.
PeerTask<bool> write_record(PeerSession& peer, const RedundantRecord& record, std::vector<u8> bytes) {
    return write_redundant_record(peer, record.primary, record.secondary, std::move(bytes));
}

// Order matters here: pages, then the name picture, then the records, and the full reset only once
// all of them were acknowledged. A failure returns at once and leaves what was already written in
// place. The command is taken by value so that it lives in the coroutine's frame across each wait.
PeerTask<PeerOutcome> register_walker(PeerSession& peer, PeerCommand command, const ContentPack& pack) {
    std::vector<u8> owner = owner_record(pack, command.owner);
    std::vector<u8> identity = slice(pack.image, IDENTITY_RECORD.primary, IDENTITY_RECORD.length);
    // The identity record embeds the owner record, so both must be built from the same bytes or
    // the walker would hold two different owners. The identity record has to be at least 16 bytes
    // longer than the owner record.
    std::copy(owner.begin(), owner.end(), identity.begin() + IDENTITY_OWNER_AT);
    // The two nested calls drop whatever the registration pages hold in the route and visit areas.
    // send_walk supplies those areas later through staging.
    std::vector<EepromRun> pages = runs_outside(runs_outside(pack.registration, ROUTE_AREA, ROUTE_AREA_END), VISIT_AREA, VISIT_AREA_END);
    if (!co_await write_runs(peer, std::move(pages)))
        co_return failure("register: the walker did not acknowledge the content pack's pages");
    // With an empty owner the pack's owner is kept, so no picture is drawn for it. Coming after
    // the pages, this write also prevails should a page cover the same address.
    if (!command.owner.empty()) {
        std::vector<u8> picture = name_picture(pack.font, command.owner);
        if (!co_await peer.write_eeprom(OWNER_NAME_PICTURE, std::move(picture)))
            co_return failure("register: the walker did not acknowledge the owner's name picture");
    }
    // The write consumes its bytes, while owner is still needed for the outcome at the end, hence
    // the copy.
    std::vector<u8> owner_copy = owner;
    bool records = co_await write_record(peer, IDENTITY_IMAGE_RECORD, std::move(owner_copy));
    if (records) records = co_await write_record(peer, IDENTITY_RECORD, std::move(identity));
    for (const RedundantRecord& record : COPIED_RECORDS) {
        std::vector<u8> bytes = slice(pack.image, record.primary, record.length);
        // Once a write has failed, records stays false and the remaining writes are skipped, so
        // the single check after the loop covers every record.
        if (records) records = co_await write_record(peer, record, std::move(bytes));
    }
    if (!records) co_return failure("register: the walker did not acknowledge the owner and identity records");
    if (!co_await peer.request_reset(true)) co_return failure("register: no fitting reply to the full reset (0x2A)");
    peer.end();
    PeerOutcome outcome = success("registered the walker for " + owner_name(owner));
    // Decoded from the record and not taken from the command, so it shows the name as stored: cut
    // to 16 bytes, or the pack's own name when none was given.
    outcome.owner = owner_name(owner);
    co_return outcome;
}

// A walk's route and pal go to the staging area the walker copies into place when the walk
// starts, with the visit record; what a walk brings beyond the route area (the variant
// route's picture and name) is written in place.
PeerTask<PeerOutcome> send_walk(PeerSession& peer, PeerCommand command, const ContentPack& pack) {
    const PackRoute* route = pack.library.route(command.number);
    const PackPal* pal = pack.library.pal(command.pal);
    std::vector<EepromRun> walk = pack.walk_writes(command.number, command.pal);
    // Checked before anything is sent, so an unknown route or pal leaves the walker untouched, and
    // the pointers can be used freely below.
    if (route == nullptr || pal == nullptr || walk.empty())
        co_return failure("send-walk: the content pack holds no route " + std::to_string(command.number) + " with pal " +
                          std::to_string(command.pal));
    // runs_inside and runs_outside split the walk at the same bounds, so its staged and in-place
    // parts together cover all of it. The visit record comes from the registration pages, which
    // register_walker left out.
    std::vector<EepromRun> staged = runs_inside(walk, ROUTE_AREA, ROUTE_AREA_END);
    for (EepromRun& run : runs_inside(pack.registration, VISIT_AREA, VISIT_AREA_END)) staged.push_back(std::move(run));
    std::vector<EepromRun> in_place = runs_outside(walk, ROUTE_AREA, ROUTE_AREA_END);
    bool written = co_await stage_walk(peer, std::move(staged));
    // Written only after staging succeeded. Both parts must be acknowledged before the walk start
    // is sent, or the walker would start on incomplete data.
    if (written) written = co_await write_runs(peer, std::move(in_place));
    if (!written) co_return failure("send-walk: the walker did not acknowledge the route");
    // Sent ahead of the walk start so that a new clock is in place by then. A clock of 0 is sent
    // as it is and leaves the walker's clock alone; the closing line then says nothing about the
    // clock.
    std::vector<u8> record = peer_record(command.clock_seconds, 0);
    if (!co_await peer.send_peer_record(ir::cmd::peer_record_c, std::move(record)))
        co_return failure("send-walk: no fitting reply to the peer record (0x52)");
    if (!co_await peer.start_walk()) co_return failure("send-walk: no fitting reply to the walk start (0x38)");
    peer.end();
    // A pal may name a creature the library lacks. That only affects the wording, so it shows as
    // \"?\" and the walk still counts as sent.
    const PackCreature* walker = pack.library.creature(pal->creature);
    std::string line = "sent a walk: route " + std::to_string(route->number) + " " + route->name + " with pal " +
                       std::to_string(pal->number) + " " + (walker ? walker->name : std::string("?"));
    if (command.clock_seconds != 0) line += ", the walker's clock set to " + time_of_day_words(command.clock_seconds);
    co_return success(line);
}

// Reads the identity (which also stores the live counters in the EEPROM) and the parts of
// the EEPROM the report decodes; the rest of the image stays 0xFF.
PeerTask<std::string> read_walker(PeerSession& peer, std::vector<u8>& image) {
    // Has to come before the EEPROM reads, or they could return counters older than the live ones.
    if (!co_await peer.read_identity()) co_return "no fitting reply to the identity request (0x20)";
    image.assign(0x10000, 0xFF);
    for (const Range& range : READ_RANGES) {
        std::optional<std::vector<u8>> bytes = co_await peer.read_eeprom(range.first, range.end - range.first);
        if (!bytes) co_return "no fitting reply to a read of the EEPROM (0x0C)";
        // Each block goes to its own EEPROM address, so the summary code can use device addresses
        // directly as indexes into the image.
        std::copy(bytes->begin(), bytes->end(), image.begin() + range.first);
    }
    // An empty string means success; any other text is the reason, which read_command prefixes
    // with the command's name.
    co_return std::string();
}

// Serves both read and return-walk. The whole image is read and summarised before the walk end is
// requested, because the data may be gone from the walker afterwards.
PeerTask<PeerOutcome> read_command(PeerSession& peer, bool end_the_walk) {
    std::vector<u8> image;
    std::string error = co_await read_walker(peer, image);
    if (!error.empty()) co_return failure(std::string(end_the_walk ? "return-walk: " : "read: ") + error);
    std::string summary = summary_line(summarise_walker(image));
    PeerOutcome outcome = success(summary);
    if (end_the_walk) {
        if (!co_await peer.end_walk()) {
            // The walker may have ended its walk and only its answer went missing: what was
            // read before is all that is left of it, so the outcome keeps it.
            outcome.ok = false;
            outcome.walk_may_have_ended = true;
            outcome.line = "return-walk: no fitting reply to the walk end (0x4E); the walk may have ended on the walker. "
                           "Read before the end: " + summary;
        } else {
            outcome.line = "the walk ended; brought back: " + summary;
        }
    } else {
        // Only a plain read ends the connection here; after a successful end_walk there is no
        // separate end() call.
        peer.end();
    }
    // Set on both paths, so even an outcome that is not ok because of the walk end still delivers
    // the image to the caller.
    outcome.walker_image = std::move(image);
    co_return outcome;
}

// Gift commands are spaced two apart, so gift n is the first command plus 2n. The number must
// already be in range, 0 to 3 for items and 0 to 7 for specials, since nothing here checks it
// before sending.
PeerTask<PeerOutcome> gift(PeerSession& peer, PeerCommand command) {
    const int n = command.number;
    if (command.kind == PeerCommandKind::gift_item) {
        if (!co_await peer.give_gift_flag(static_cast<u8>(ir::cmd::gift_flag_first + 2 * n)))
            co_return failure("gift item: no fitting reply to the gift");
        co_return success("gave item gift " + std::to_string(n) + ": the walker shows " + gift_shows(command.kind, n));
    }
    // Numbers 4 to 7 repeat the four special gifts with all stamps added, from a second command
    // range: gift 6 is special_gift_full_first + 4, the same special item as gift 2.
    const u8 first = n < 4 ? ir::cmd::special_gift_first : ir::cmd::special_gift_full_first;
    if (!co_await peer.give_special_gift(static_cast<u8>(first + 2 * (n % 4))))
        co_return failure("gift special: no fitting reply to the gift");
    co_return success("gave special gift " + std::to_string(n) + ": the walker shows " + gift_shows(command.kind, n));
}

PeerTask<PeerOutcome> offer_event(PeerSession& peer, PeerCommand command) {
    // Keeps the low eight bits, and the messages below use this value, so they name the event that
    // was really sent: 300 would be sent and reported as 44.
    const u8 event = static_cast<u8>(command.number);
    std::vector<u8> record = peer_record(0, event);
    std::optional<PeerPacket> reply = co_await peer.offer_event(ir::cmd::event_offer_first, std::move(record));
    if (!reply) co_return failure("event: no fitting reply to the offer (0xA0)");
    // A refusal is a valid reply, so it is kept apart from a missing one. It still counts as a
    // failure, and run_peer_command ends the connection.
    if (reply->cmd == ir::cmd::refuse_b)
        co_return failure("the walker refused event " + std::to_string(event) + ": it has received it before (result 6)");
    peer.end();
    co_return success("the walker accepted event " + std::to_string(event));
}

PeerTask<PeerOutcome> sync_clock(PeerSession& peer, PeerCommand command) {
    std::vector<u8> record = peer_record(command.clock_seconds, 0);
    // Uses the same record layout as send_walk but a different command code, and no walk start
    // follows.
    if (!co_await peer.send_peer_record(ir::cmd::peer_record_a, std::move(record)))
        co_return failure("sync-clock: no fitting reply to the peer record (0x32)");
    peer.end();
    co_return success("set the walker's clock to " + time_of_day_words(command.clock_seconds) + ", this computer's local time");
}

// Sends back what the walker holds, so that only the mode decides what changes.
PeerTask<PeerOutcome> factory_test(PeerSession& peer, PeerCommand command) {
    std::optional<std::vector<u8>> owner = co_await peer.read_eeprom(IDENTITY_IMAGE_RECORD.primary, IDENTITY_IMAGE_RECORD.length);
    std::optional<std::vector<u8>> settings;
    std::optional<std::vector<u8>> limits;
    // Each read runs only if the one before it succeeded, so limits is empty when any of the three
    // failed and one check covers them all.
    if (owner) settings = co_await peer.read_eeprom(DISPLAY_SCRIPT_RECORD.primary, DISPLAY_SCRIPT_RECORD.length);
    if (settings) limits = co_await peer.read_eeprom(TEST_LIMITS, TEST_LIMITS_LENGTH);
    if (!limits) co_return failure("factory-test: no fitting reply to a read of the EEPROM (0x0C)");
    // The set-up is one flat block whose order is fixed: owner record, display settings, eight
    // bytes of limits, and the mode as the last byte.
    std::vector<u8> setup = *owner;
    setup.insert(setup.end(), settings->begin(), settings->end());
    setup.insert(setup.end(), limits->begin(), limits->end());
    setup.push_back(static_cast<u8>(command.number));
    if (!co_await peer.factory_setup(std::move(setup))) co_return failure("factory-test: no fitting reply to the factory set-up (0xF0)");
    peer.end();
    std::string line = "the walker runs its self test (mode " + std::to_string(command.number) + ")";
    if (command.number == FACTORY_MODE_REWRITE_AND_RESET) line += " and then resets";
    line += ": the centre button steps through its screens (its button check asks for Left, Centre and Right in turn);"
            " it ends on OK when every check passed, or stays on NG2 (EEPROM), NG3 (hourly record), NG4 (clock) or NG5;"
            " after OK the motion test follows, and only a reset brings the walker home";
    co_return success(line);
}

PeerTask<PeerOutcome> motion_test(PeerSession& peer, PeerCommand command) {
    // The coroutine owns its command, so the limits can be moved out of it instead of copied.
    std::vector<u8> limits = std::move(command.limits);
    if (!co_await peer.set_motion_limits(std::move(limits)))
        co_return failure("motion-test: no fitting reply to the test limits (0xFE)");
    peer.end();
    co_return success("the walker runs its motion test: it shows OK when it passes; only a reset brings the walker home");
}

// Not a coroutine itself: it returns the chosen task. Its own command is gone once it returns, so
// each action must receive it by value through std::move and never by reference.
PeerTask<PeerOutcome> run_command(PeerSession& peer, PeerCommand command, const ContentPack& pack) {
    switch (command.kind) {
    case PeerCommandKind::register_walker: return register_walker(peer, std::move(command), pack);
    case PeerCommandKind::send_walk: return send_walk(peer, std::move(command), pack);
    case PeerCommandKind::read: return read_command(peer, false);
    case PeerCommandKind::return_walk: return read_command(peer, true);
    case PeerCommandKind::gift_item:
    case PeerCommandKind::gift_special: return gift(peer, std::move(command));
    case PeerCommandKind::event: return offer_event(peer, std::move(command));
    case PeerCommandKind::sync_clock: return sync_clock(peer, std::move(command));
    case PeerCommandKind::factory_test: return factory_test(peer, std::move(command));
    // Leaves the switch so that the function returns a task on every path. With no default label,
    // a compiler that warns about unhandled enumerators can point out a new kind.
    case PeerCommandKind::motion_test: break;
    }
    return motion_test(peer, std::move(command));
}

}  // namespace

// The names are also shown in PeerActionRun's status line while a command runs. A value outside
// the enum gives \"?\".
std::string command_name(PeerCommandKind kind) {
    switch (kind) {
    case PeerCommandKind::register_walker: return "register";
    case PeerCommandKind::send_walk: return "send-walk";
    case PeerCommandKind::read: return "read";
    case PeerCommandKind::return_walk: return "return-walk";
    case PeerCommandKind::gift_item: return "gift item";
    case PeerCommandKind::gift_special: return "gift special";
    case PeerCommandKind::event: return "event";
    case PeerCommandKind::sync_clock: return "sync-clock";
    case PeerCommandKind::factory_test: return "factory-test";
    case PeerCommandKind::motion_test: return "motion-test";
    }
    return "?";
}

PeerTask<PeerOutcome> run_peer_command(PeerSession& peer, PeerCommand command, const ContentPack& pack) {
    // The actions that call end() do so only on success; the check below covers their early
    // failure returns in one place.
    PeerOutcome outcome = co_await run_command(peer, std::move(command), pack);
    if (!outcome.ok) peer.end();  // leave the walker's connection rather than let it time out
    co_return outcome;
}

PeerTask<PeerOutcome> connect_and_run(PeerSession& peer, PeerCommand command, const ContentPack& pack, int timeout_ms) {
    // Rounds up to whole seconds, so 1500 ms is reported as 2 s and a short timeout never reads as
    // 0 s. With no connection the command is not run at all.
    if (!co_await peer.connect(timeout_ms)) co_return failure(no_walker_line((timeout_ms + 999) / 1000));
    PeerOutcome outcome = co_await run_peer_command(peer, std::move(command), pack);
    co_return outcome;
}

std::string factory_test_warning() { return factory_test_warning("Emulation > Reset walker, or stepwalker --reset"); }

std::string factory_test_warning(const std::string& how_to_reset) {
    return "The factory self test erases the walker's walk, holdings, journal and partner history, and ends on the "
           "motion test, which no button leaves: only a reset of the walker (" + how_to_reset + ") brings it home.";
}

std::string gift_shows(PeerCommandKind kind, int number) {
    if (kind == PeerCommandKind::gift_item && number >= 0 && number < 4) return ITEM_GIFT_SHOWS;
    // An item number from 4 up also ends here, since its kind is not gift_special. Past this line
    // the number is 0 to 7, so the index below stays inside the table: special gift 5 takes entry
    // 1 and adds the stamps.
    if (kind != PeerCommandKind::gift_special || number < 0 || number >= 8) return "";
    std::string shows = SPECIAL_GIFT_SHOWS[number % 4];
    if (number >= 4) shows += ", and all four stamps";
    return shows;
}

std::string no_walker_line(int timeout_seconds) {
    return "no walker answered within " + std::to_string(timeout_seconds) + " s: did you choose Connect on it?";
}

u32 walker_clock_from_unix(std::int64_t unix_seconds, std::int64_t utc_offset_seconds) {
    // Worked in 64 bits and narrowed last. Unix time 946684800 at an offset of 3600 gives 3600,
    // one in the morning; a local time before 2000 would wrap to a large value.
    return static_cast<u32>(unix_seconds + utc_offset_seconds - UNIX_TO_WALKER_EPOCH);
}

std::string time_of_day_words(u32 walker_seconds) {
    // Drops the whole days. 50709 then splits into 14 hours, 845 / 60 % 60 = 5 minutes and 9
    // seconds: \"14:05:09\".
    const u32 of_day = walker_seconds % 86400;
    // Valid for values below 100, which hours, minutes and seconds all are; it keeps the leading
    // zero.
    auto two_digits = [](u32 value) { return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10); };
    return two_digits(of_day / 3600) + ":" + two_digits(of_day / 60 % 60) + ":" + two_digits(of_day % 60);
}
