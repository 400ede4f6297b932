/*
 * Turns a text list of EEPROM writes into runs of bytes, sorts them by address range and sends
 * them to the walker through a PeerSession. Parsing keeps each run inside one 128-byte block, and
 * cutting a run to a range can only shorten it. The writing functions are coroutines that stop at
 * the first write that fails; what was written before stays written.
 */
#include "peer/walker_setup.h"

#include <cctype>
#include <sstream>

#include "firmware/infrared/packet_format.h"

namespace {

// Takes exactly the given number of digits, in either case and without a prefix: "8F" gives 8 * 16
// + 15 = 143.
bool hex_word(const std::string& word, std::size_t digits, unsigned long& value) {
    if (word.size() != digits) return false;
    value = 0;
    for (char c : word) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        value = value * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10));
    }
    return true;
}

// One run, or false: a blank line (why stays empty) or a bad one (why says what is wrong).
bool parse_line(const std::string& line, EepromRun& run, std::string& why) {
    std::istringstream words(line);
    std::string word;
    // Returns with why still empty, which is how parse_eeprom_writes tells a blank line from a bad
    // one.
    if (!(words >> word)) return false;
    unsigned long address = 0;
    if (!hex_word(word, 4, address)) {
        why = "address wants four hexadecimal digits";
        return false;
    }
    run.address = static_cast<std::uint16_t>(address);
    run.bytes.clear();
    while (words >> word) {
        unsigned long value = 0;
        if (!hex_word(word, 2, value)) {
            why = "bytes want two hexadecimal digits";
            return false;
        }
        run.bytes.push_back(static_cast<std::uint8_t>(value));
    }
    // The end of the run counts as well as its length: at 0x8F7E the offset in the block is 126,
    // so two bytes fit and three are refused.
    if (run.bytes.empty() || run.bytes.size() > ir::PAGE_LENGTH ||
        address % ir::PAGE_LENGTH + run.bytes.size() > ir::PAGE_LENGTH) {
        why = "a run holds 1 to 128 bytes inside one 128-byte block";
        return false;
    }
    return true;
}

// Cuts a run to the addresses from first up to but not including end. A run of 16 bytes at 0x0100
// cut to 0x0108–0x0200 keeps its last 8, at 0x0108. Without overlap the part has no bytes, and the
// callers drop it.
EepromRun clipped(const EepromRun& run, std::uint32_t first, std::uint32_t end) {
    std::uint32_t from = run.address < first ? first : run.address;
    std::uint32_t to = run.address + run.bytes.size() > end ? end : run.address + static_cast<std::uint32_t>(run.bytes.size());
    EepromRun part;
    part.address = static_cast<std::uint16_t>(from);
    if (from < to) part.bytes.assign(run.bytes.begin() + (from - run.address), run.bytes.begin() + (to - run.address));
    return part;
}

}  // namespace

bool parse_eeprom_writes(const std::string& text, std::vector<EepromRun>& runs, std::string& error) {
    runs.clear();
    std::istringstream lines(text);
    std::string line;
    // Blank lines are counted too, so the number in the error matches the text. After an error,
    // runs still holds the lines before it.
    for (int number = 1; std::getline(lines, line); ++number) {
        EepromRun run;
        std::string why;
        bool parsed = parse_line(line, run, why);
        if (!why.empty()) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        if (parsed) runs.push_back(std::move(run));
    }
    return true;
}

std::vector<EepromRun> runs_inside(const std::vector<EepromRun>& runs, std::uint32_t first, std::uint32_t end) {
    std::vector<EepromRun> inside;
    for (const EepromRun& run : runs) {
        EepromRun part = clipped(run, first, end);
        if (!part.bytes.empty()) inside.push_back(std::move(part));
    }
    return inside;
}

std::vector<EepromRun> runs_outside(const std::vector<EepromRun>& runs, std::uint32_t first, std::uint32_t end) {
    std::vector<EepromRun> outside;
    for (const EepromRun& run : runs) {
        // A run that reaches across the whole range leaves two pieces, one on each side. 0x10000
        // is one past the last 16-bit address.
        EepromRun before = clipped(run, 0, first);
        if (!before.bytes.empty()) outside.push_back(std::move(before));
        EepromRun after = clipped(run, end, 0x10000);
        if (!after.bytes.empty()) outside.push_back(std::move(after));
    }
    return outside;
}

// The task owns the runs, so the page pointer given to write_page stays valid across the await;
// the session is only referenced and must outlive the task.
PeerTask<bool> write_runs(PeerSession& peer, std::vector<EepromRun> runs, std::uint16_t offset) {
    for (const EepromRun& run : runs) {
        // The sum wraps at 16 bits, so an offset can also move a run down: 0x8200 + 0xFF00 gives
        // 0x8100.
        std::uint16_t at = static_cast<std::uint16_t>(run.address + offset);
        // Judged by the destination, since write_page needs a multiple of 128 there; anything else
        // goes through write_eeprom.
        bool whole_page = at % ir::PAGE_LENGTH == 0 && run.bytes.size() == ir::PAGE_LENGTH;
        bool written = false;
        if (whole_page) written = co_await peer.write_page(at, run.bytes.data(), true);
        else {
            std::vector<std::uint8_t> bytes = run.bytes;
            written = co_await peer.write_eeprom(at, std::move(bytes));
        }
        if (!written) co_return false;
    }
    co_return true;
}

PeerTask<bool> write_redundant_record(PeerSession& peer, std::uint16_t primary, std::uint16_t secondary,
                                      std::vector<std::uint8_t> record) {
    // The checksum byte starts at 1 and wraps at 8 bits: the record 10 F5 gets 0x06 appended.
    std::uint8_t sum = 1;
    for (std::uint8_t byte : record) sum = static_cast<std::uint8_t>(sum + byte);
    record.push_back(sum);
    std::vector<std::uint8_t> copy = record;
    // The secondary copy is written only after the primary succeeded, so a failure here leaves the
    // secondary untouched.
    if (!co_await peer.write_eeprom(primary, std::move(copy))) co_return false;
    bool written = co_await peer.write_eeprom(secondary, std::move(record));
    co_return written;
}

PeerTask<bool> stage_walk(PeerSession& peer, std::vector<EepromRun> pack) {
    std::vector<EepromRun> route = runs_inside(pack, ROUTE_AREA, ROUTE_AREA_END);
    std::vector<EepromRun> visit = runs_inside(pack, VISIT_AREA, VISIT_AREA_END);
    // Each run keeps its distance from the start of its area when moved to staging. Bytes of the
    // pack outside both areas are not sent.
    bool staged = co_await write_runs(peer, std::move(route), ROUTE_STAGING - ROUTE_AREA);
    if (staged) staged = co_await write_runs(peer, std::move(visit), static_cast<std::uint16_t>(VISIT_STAGING - VISIT_AREA));
    co_return staged;
}
