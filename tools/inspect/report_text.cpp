/*
 * Writes the report as plain text, with labels in a fixed left column and the facts beside them.
 * text_report creates one TextReport and hands it to the section functions, which append to it in
 * turn, so the order of calls is the order on the page. The first two sections follow each other
 * without a heading; the later ones open with heading(). For a blank image just the file, records
 * and problems parts are written.
 */
#include "tools/inspect/report_text.h"

#include <cstdio>
#include <sstream>

#include "device/eeprom_routines.h"
#include "tools/inspect/decode_journal.h"
#include "tools/inspect/record_checks.h"
#include "tools/inspect/report_words.h"

namespace {

constexpr int LABEL_WIDTH = 18;

class TextReport {
public:
    // Pads the label to 18 columns: "Watts" has 5 characters and gets 13 spaces. A label of 18 or
    // more gets none and would run into the text, so labels must stay shorter.
    void line(const std::string& label, const std::string& text) {
        out_ << label;
        for (int pad = static_cast<int>(label.size()); pad < LABEL_WIDTH; ++pad) out_ << ' ';
        out_ << text << '\n';
    }
    // An empty label is padded like any other, which lines the text up under the line above.
    void more(const std::string& text) { line("", text); }
    void heading(const std::string& text) { out_ << '\n' << text << '\n'; }
    std::string str() const { return out_.str(); }

private:
    std::ostringstream out_;
};

std::string yes_no(bool value) { return value ? "yes" : "no"; }

std::string quoted_or(const std::string& text, const std::string& otherwise) {
    return text.empty() ? otherwise : "\"" + text + "\"";
}

std::string creature_words(const CreatureRecord& creature) {
    std::string words = named(creature.name, creature.id) + ", level " + std::to_string(creature.level);
    if (creature.rare) words += ", rare colouring";
    // The index goes in front and the rest into brackets, as in "route creature 1 (..., level 5)";
    // a negative index leaves the words bare.
    if (creature.route_index >= 0) words = "route creature " + std::to_string(creature.route_index) + " (" + words + ")";
    return words;
}

std::string item_slot_words(const ItemSlot& slot) {
    std::string words = "slot " + std::to_string(slot.slot) + ": " + named(slot.name, slot.id);
    if (slot.route_index >= 0) words += " (route item " + std::to_string(slot.route_index) + ")";
    else words += " (not on this route)";
    return words;
}

void file_section(TextReport& text, const WalkerReport& report) {
    std::string size = std::to_string(report.file.bytes_read) + " bytes";
    if (report.file.shorter_than_eeprom()) size += " (short: the rest reads as 0xFF)";
    if (report.file.longer_than_eeprom) size = "more than 65536 bytes (the walker reads the first 65536)";
    text.line("File", report.file.path + ", " + size);
    text.line("Formatting", formatting_words(report.signature));
    std::string identity = "identity bytes " + hex_bytes(report.signature.image_bytes.data(), 8);
    // The ROM's signature is shown when the verdict is foreign; rom_bytes may be empty and is
    // tested before it is read.
    if (report.signature.rom_bytes && report.signature.verdict == Formatting::foreign)
        identity += ", ROM signature " + hex_bytes(report.signature.rom_bytes->data(), 8);
    text.more(identity);
    // There is no default case: each status has its own wording, and a compiler can warn when a
    // new one is added without a line here.
    switch (report.live.status) {
    case LiveState::Status::read: text.line("Save state", report.live.path + " (the live counters below)"); break;
    case LiveState::Status::unreadable:
        text.line("Save state", report.live.path + " isn't a save state this version reads (" +
                                    std::to_string(report.live.bytes) + " bytes): not used");
        break;
    case LiveState::Status::refused:
        text.line("Save state", report.live.path + " " + report.live.reason +
                                    ": the program won't restore it and starts the walker from its EEPROM");
        break;
    case LiveState::Status::absent: text.line("Save state", "none: the counters are the EEPROM's, as last saved"); break;
    }
    text.line("Names", report.names_from.empty() ? "none: the content pack's library wasn't found" : "from " + report.names_from);
}

void walker_section(TextReport& text, const WalkerReport& report) {
    text.line("Registered", yes_no(is_registered(report)) + (companion_walks(report) ? "; a companion walks" : ""));
    const Owner& owner = report.owner;
    // report.records must hold the owner record, because find_record's result is used without a
    // null test. An erased record is caught here, before its 0xFF bytes could be printed as an
    // owner.
    if (find_record(report.records, IDENTITY_IMAGE_RECORD.primary)->never_written)
        text.line("Owner", "none: the owner record was never written");
    else
        text.line("Owner", quoted_or(owner.name, "(no name)") + ", number " + hex16(owner.number) + ", serial " +
                               hex32(owner.serial));
    if (!report.route.sent) {
        text.line("Companion", "none");
        text.line("Route", "none: no walk was ever sent");
        return;
    }
    const Route& route = report.route;
    std::string pal = route.companion_pal ? " (pal " + std::to_string(route.companion_pal) + ")" : "";
    text.line("Companion", creature_words(route.companion) + pal);
    std::string route_words = quoted_or(route.label, "(no label)");
    if (route.number) route_words += ": " + route.name + " (route " + std::to_string(route.number) + ")";
    if (!route.variant) route_words += ", normal picture";
    else route_words += ", variant picture" + (route.variant_name.empty() ? "" : " (" + route.variant_name + ")");
    text.line("Route", route_words);
    for (const CreatureRecord& creature : route.creatures)
        text.more("creature " + std::to_string(creature.route_index) + ": " + named(creature.name, creature.id) +
                  ", level " + std::to_string(creature.level));
    // Five items go on a line: ten ids give "items 0-4" and "items 5-9". The inner loop has no end
    // test, so the number of ids must be a multiple of five.
    for (std::size_t first = 0; first < route.item_ids.size(); first += 5) {
        std::vector<std::string> items;
        for (std::size_t k = first; k < first + 5; ++k) items.push_back(named(route.item_names[k], route.item_ids[k]));
        text.more("items " + std::to_string(first) + "-" + std::to_string(first + 4) + ": " + joined(items, ", "));
    }
}

void counters_section(TextReport& text, const WalkerReport& report) {
    const Counters& c = current_counters(report);
    // This must match the choice current_counters makes, since the heading tells the reader where
    // these numbers come from.
    bool live = report.live.status == LiveState::Status::read;
    text.heading(live ? "Counters (live, from the save state)" : "Counters (as saved in the EEPROM)");
    text.line("Lifetime steps", std::to_string(c.lifetime_steps));
    // An unknown count is said in words, as a 0 would read as no steps; the hourly line is left
    // out instead.
    text.line("Today's steps", live ? std::to_string(report.live.today_steps) : "unknown without a save state");
    if (live) text.line("Steps this hour", std::to_string(report.live.event_steps));
    text.line("Watts", std::to_string(c.watts));
    text.line("Clock", clock_words(c.clock_seconds));
    text.line("Counted", std::to_string(c.day_count) + " days, " + std::to_string(c.hour_count) + " hours, " +
                             std::to_string(c.minute_count) + " minutes");
    text.line("Settings", "sound level " + std::to_string(sound_level(c.settings_byte)) + ", contrast step " +
                              std::to_string(contrast_step(c.settings_byte)));
    // Shown when the live lifetime steps or watts differ from the saved ones; equal values would
    // repeat the lines above.
    if (live && (report.saved.lifetime_steps != c.lifetime_steps || report.saved.watts != c.watts))
        text.line("Saved in EEPROM", std::to_string(report.saved.lifetime_steps) + " lifetime steps, " +
                                         std::to_string(report.saved.watts) + " watts (saved hourly)");
    std::vector<std::string> days;
    for (u32 steps : report.daily_steps) days.push_back(std::to_string(steps));
    text.line("Last seven days", joined(days, " ") + " (most recent first)");
}

void holdings_section(TextReport& text, const WalkerReport& report) {
    text.heading("Holdings");
    if (report.caught.empty()) text.line("Caught creatures", "none");
    // The label goes on the first entry; later ones get an empty label and fall into the same
    // column.
    for (std::size_t i = 0; i < report.caught.size(); ++i)
        text.line(i == 0 ? "Caught creatures" : "", "slot " + std::to_string(report.caught[i].first) + ": " +
                                                        creature_words(report.caught[i].second));
    auto item_lines = [&text](const char* label, const std::vector<ItemSlot>& slots) {
        if (slots.empty()) text.line(label, "none");
        for (std::size_t i = 0; i < slots.size(); ++i) text.line(i == 0 ? label : "", item_slot_words(slots[i]));
    };
    item_lines("Found items", report.found);
    item_lines("Received items", report.received);
    const SpecialHoldings& s = report.specials;
    // The raw byte comes first, then a word for each flag that is set: letter and stamps[2] add ",
    // letter, stamp 2".
    std::string flags = hex8(s.event_flags);
    if (s.special_creature) flags += ", special creature";
    if (s.special_gift) flags += ", special gift";
    if (s.letter) flags += ", letter";
    for (int k = 0; k < 4; ++k)
        if (s.stamps[k]) flags += ", stamp " + std::to_string(k);
    // Bit 7 is tested on the raw byte: 0x84 & 0x80 is 0x80 and counts as set, while 0x04 gives 0.
    if (s.event_flags & 0x80) flags += ", bit 7 (the variant route's gift)";
    text.line("Special flags", flags);
    // The stored creature and gift are optional and are tested apart from the flags, so a line can
    // appear without its flag word.
    if (s.stored_creature) text.more("stored special creature " + creature_words(*s.stored_creature));
    if (s.stored_gift_id) text.more("stored special gift, item " + named(s.stored_gift_name, *s.stored_gift_id));
    std::vector<std::string> events;
    for (int n : report.identity.received_events) events.push_back(std::to_string(n));
    text.more("received events: " + (events.empty() ? std::string("none") : joined(events, " ")));
    text.more("step-count reward claimed: " + yes_no(s.reward_claimed));
}

void journal_section(TextReport& text, const WalkerReport& report) {
    text.heading("Journal (oldest first)");
    // A position outside the range is reported and the entries are still listed. With a ring of 23
    // places, position 30 wraps to 30 % 23 = 7.
    if (report.journal_position_out_of_range) {
        int position = *report.journal_position_out_of_range;
        text.more("the position byte is " + std::to_string(position) + ", outside 0-22: the walker writes the next entry at " +
                  std::to_string(position % JOURNAL_RING));
    }
    if (report.journal.empty()) text.more("no entries");
    for (const JournalEntry& e : report.journal) {
        char index[8];
        // The number is left-aligned to two digits: "#3  " and "#12 " are equally wide, so the
        // clock column lines up. snprintf cuts off what eight bytes can't hold.
        std::snprintf(index, sizeof index, "#%-2d ", e.index);
        std::string line = std::string(index) + clock_words(e.clock_seconds) + "  " + e.what;
        std::string details = journal_details(e);
        if (!details.empty()) line += ": " + details;
        line += "  [today " + std::to_string(e.today_steps) + " steps, this hour " + std::to_string(e.event_steps) + "]";
        text.more(line);
    }
}

void partners_section(TextReport& text, const WalkerReport& report) {
    text.heading("Partner history (newest first)");
    if (report.partners.empty()) text.more("none");
    for (const PartnerRecord& p : report.partners) {
        // The owner's name and number are used for partners met today; the others get fixed words
        // and not whatever the owner fields hold.
        std::string who = p.met_today ? quoted_or(p.owner.name, "(no name)") + ", owner number " + hex16(p.owner.number)
                                      : "met before today";
        std::string line = "#";
        line.append(std::to_string(p.index)).append(" ").append(who);
        text.more(line);
    }
    // The last partner is kept apart from the list, so it can be printed even after "none".
    if (report.last_visit) {
        const LastVisit& v = *report.last_visit;
        std::string route = quoted_or(v.route_label, "(no label)") + (v.route_name.empty() ? "" : " (" + v.route_name + ")");
        text.more("last partner: companion " + named(v.companion_name, v.companion_id) + " on " + route + ", " +
                  std::to_string(v.today_steps) + " steps that day");
    }
}

void records_section(TextReport& text, const WalkerReport& report) {
    text.heading("Redundant records");
    // One line replaces the checks of a blank image, and the early return also leaves out the
    // commit_pending note.
    if (report.signature.verdict == Formatting::blank) {
        text.more("erased: the walker writes fresh records when it formats the image");
        return;
    }
    for (const RecordCheck& r : report.records)
        text.line(r.name, hex16(r.primary) + "/" + hex16(r.secondary) + ": " + record_outcome_words(r));
    if (report.commit_pending) text.more("a walk start was cut off: the staged data moves at the next start");
}

}  // namespace

std::string text_report(const WalkerReport& report) {
    TextReport text;
    file_section(text, report);
    if (report.signature.verdict != Formatting::blank) {
        walker_section(text, report);
        counters_section(text, report);
        holdings_section(text, report);
        journal_section(text, report);
        partners_section(text, report);
    }
    records_section(text, report);
    std::vector<std::string> problems = report.problems();
    // The problems go into the heading itself, joined by "; ", so the last line of the report
    // gives the outcome.
    text.heading("Problems: " + (problems.empty() ? std::string("none") : joined(problems, "; ")));
    return text.str();
}
