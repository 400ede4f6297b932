/*
 * Builds the whole report from the loaded files and derives the list of problems from it.
 * inspect_walker fills the report in a fixed order: signature, live state and record checks first,
 * then the owner, identity and saved counters from the checked records, and last the holdings and
 * logs, which need the counters and the route. A blank image stops after the checks.
 */
#include "tools/inspect/inspect_walker.h"

#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "tools/inspect/decode_holdings.h"
#include "tools/inspect/decode_journal.h"
#include "tools/inspect/decode_partners.h"
#include "tools/inspect/decode_walker.h"
#include "tools/inspect/record_checks.h"

namespace {

constexpr u8 COMMIT_PENDING = 0xA5;
constexpr u8 SETTINGS_ROUTE_VARIANT = 0x01;
constexpr std::size_t IDENTITY_OWNER = 16;  // bytes 16–55: the owner record as the identity holds it

// check_redundant_records must have filled report.records before this is called, since the result
// of the search is used without a test.
const std::vector<u8>& loaded(const WalkerReport& report, const RedundantRecord& record) {
    return find_record(report.records, record.primary)->bytes;
}

void decode_holdings_and_logs(const ImageView& image, WalkerReport& report) {
    const Counters& counters = current_counters(report);
    // The route comes first because the slots, specials and journal entries below are matched
    // against it. The lowest settings bit picks its variant.
    report.route = decode_route(image, (counters.settings_byte & SETTINGS_ROUTE_VARIANT) != 0);
    report.daily_steps = decode_daily_steps(image);
    report.caught = decode_caught(image, report.route);
    report.found = decode_found(image, report.route);
    report.received = decode_received(image, report.route);
    report.specials = decode_specials(image, report.route);
    // Records the position as stored, before decode_journal wraps it: a stored 30 is reported as
    // 30 while the decoding starts at slot 7.
    if (counters.journal_next >= JOURNAL_RING) report.journal_position_out_of_range = counters.journal_next;
    report.journal = decode_journal(image, counters.journal_next, report.route);
    report.partners = decode_partners(image);
    report.last_visit = decode_last_visit(image);
}

}  // namespace

// The live counters win only when the state was really restored. Until report.saved is decoded,
// the other branch has nothing useful to give.
const Counters& current_counters(const WalkerReport& report) {
    return report.live.status == LiveState::Status::read ? report.live.counters : report.saved;
}

WalkerReport inspect_walker(const WalkerFiles& files, const RomSignature& rom) {
    ImageView image(files.eeprom.data());
    WalkerReport report;
    report.file = files.facts;
    report.signature = check_signature(image, rom.bytes);
    report.signature.rom_path = rom.source;
    report.live = decode_live_state(files, rom);
    report.records = check_redundant_records(image);
    if (report.signature.verdict == Formatting::blank) return report;  // nothing stored yet

    report.commit_pending = loaded(report, COMMIT_MARKER_RECORD).at(0) == COMMIT_PENDING;
    report.owner = decode_owner(loaded(report, IDENTITY_IMAGE_RECORD));
    const std::vector<u8>& identity = loaded(report, IDENTITY_RECORD);
    report.identity = decode_identity(identity);
    // Only the name falls back to the identity record's copy; the number and serial stay those of
    // the identity image.
    if (report.owner.name.empty()) report.owner.name = decode_owner(identity, IDENTITY_OWNER).name;
    report.saved = decode_counters(loaded(report, STATUS_RECORD));
    decode_holdings_and_logs(image, report);
    return report;
}

int WalkerReport::damaged_copies() const {
    int damaged = 0;
    for (const RecordCheck& record : records) damaged += record.damaged_copies();
    return damaged;
}

std::vector<std::string> WalkerReport::problems() const {
    std::vector<std::string> found;
    // An empty file gets its own wording, and the else keeps it from also being listed as "only 0
    // bytes".
    if (file.bytes_read == 0) found.push_back("empty (0 bytes: the walker would start blank)");
    else if (file.shorter_than_eeprom())
        found.push_back("only " + std::to_string(file.bytes_read) + " bytes (the rest reads as 0xFF)");
    if (file.longer_than_eeprom) found.push_back("longer than 65536 bytes (the walker reads the first 65536)");
    if (signature.verdict == Formatting::foreign) found.push_back("not formatted for this ROM");
    // Damage is left out for a blank image, which has no stored records to be damaged. A signature
    // that wasn't checked isn't a problem either.
    if (signature.verdict != Formatting::blank && damaged_copies() > 0)
        found.push_back(std::to_string(damaged_copies()) + " damaged record copies");
    if (live.status == LiveState::Status::unreadable) found.push_back("the save state isn't one this version reads");
    if (live.status == LiveState::Status::refused)
        found.push_back("the program won't restore the save state: it " + live.reason);
    return found;
}

// Builds the list afresh, so it can't disagree with the problems main prints.
bool WalkerReport::has_problems() const { return !problems().empty(); }
