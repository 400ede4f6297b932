/*
 * Reads a walker's figures straight out of an EEPROM image, with no machine running. Each
 * redundant record is first resolved to one of its two copies and its fields are then read at
 * offsets inside that copy, while slots and journal entries are counted at fixed addresses. Every
 * read goes through byte_at, so an image that is too short yields 0xFF bytes instead of an access
 * past its end.
 */
#include "frontend/walker_summary.h"

#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/journal/walk_data.h"

namespace {

// These offsets count from the start of the chosen record copy, not of the image.
constexpr u16 OWNER_NAME_AT = 4, OWNER_NAME_LENGTH = 16;
constexpr u16 IDENTITY_FLAGS_AT = 91;  // bit 0: registered to a peer
constexpr int CAUGHT_SLOTS = 3, FOUND_SLOTS = 3, RECEIVED_SLOTS = 10;

u8 byte_at(const std::vector<u8>& image, u32 address) { return address < image.size() ? image[address] : 0xFF; }

// Most significant byte first: 00 00 04 D2 gives 1234. At most four bytes fit the result.
u32 be_at(const std::vector<u8>& image, u32 address, int bytes) {
    u32 value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | byte_at(image, address + static_cast<u32>(i));
    return value;
}

bool checksum_matches(const std::vector<u8>& image, u16 at, u16 length) {
    // The sum starts at 1 and wraps at 256, and the expected value is the byte right after the
    // record. Data 2, 3 needs a 6 there; an all-zero record with a zero checksum fails, since its
    // sum is 1.
    u8 sum = 1;
    for (u16 i = 0; i < length; ++i) sum = static_cast<u8>(sum + byte_at(image, static_cast<u32>(at + i)));
    return sum == byte_at(image, static_cast<u32>(at + length));
}

// The copy the walker's own reader takes: the primary when its checksum holds, else the
// secondary (whatever it holds).
u16 copy_in_use(const std::vector<u8>& image, const RedundantRecord& record) {
    return checksum_matches(image, record.primary, record.length) ? record.primary : record.secondary;
}

// A slot is empty only when its first two bytes are both zero; the rest of it isn't looked at.
bool slot_used(const std::vector<u8>& image, u32 address) { return byte_at(image, address) != 0 || byte_at(image, address + 1) != 0; }

int used_slots(const std::vector<u8>& image, u16 first, int count, u16 length) {
    int used = 0;
    for (int slot = 0; slot < count; ++slot) used += slot_used(image, static_cast<u32>(first + length * slot)) ? 1 : 0;
    return used;
}

// The text up to its first zero byte; empty when a byte on the way is not printable ASCII, as
// the inspector reads it: the bytes come from a walker, and the summary is one printable line.
std::string text_at(const std::vector<u8>& image, u32 at, u32 length) {
    std::string text;
    // A name that fills the whole field needs no zero byte, because the length ends the loop too.
    for (u32 i = 0; i < length && byte_at(image, at + i) != 0; ++i) {
        const u8 c = byte_at(image, at + i);
        if (c < 0x20 || c > 0x7E) return "";
        text += static_cast<char>(c);
    }
    return text;
}

}  // namespace

WalkerSummary summarise_walker(const std::vector<u8>& eeprom) {
    WalkerSummary summary;
    // Each record picks its copy separately, so one may come from its primary while another comes
    // from its secondary.
    const u16 identity = copy_in_use(eeprom, IDENTITY_RECORD);
    summary.registered = (byte_at(eeprom, identity + IDENTITY_FLAGS_AT) & 1) != 0;
    summary.owner = text_at(eeprom, copy_in_use(eeprom, IDENTITY_IMAGE_RECORD) + OWNER_NAME_AT, OWNER_NAME_LENGTH);
    const u16 status = copy_in_use(eeprom, STATUS_RECORD);
    // The saved record has the layout of the status block in RAM, so a field's distance from the
    // block's start there is also its offset here.
    summary.lifetime_steps = be_at(eeprom, status + (ram::lifetime_steps - ram::status_block), 4);
    summary.watts = be_at(eeprom, status + (ram::watts - ram::status_block), 2);
    summary.caught = used_slots(eeprom, walk_data::caught_slots, CAUGHT_SLOTS, walk_data::caught_slot_length);
    summary.found = used_slots(eeprom, walk_data::found_slots, FOUND_SLOTS, walk_data::item_slot_length);
    summary.received = used_slots(eeprom, walk_data::received_slots, RECEIVED_SLOTS, walk_data::item_slot_length);
    for (u8 entry = 0; entry < walk_data::journal_entry_count; ++entry)
        if (byte_at(eeprom, walk_data::journal_kind_bytes + walk_data::journal_entry_length * entry) != 0) ++summary.journal_entries;
    return summary;
}

std::string summary_line(const WalkerSummary& summary) {
    return std::string(summary.registered ? "registered" : "not registered") + " walker of " +
           (summary.owner.empty() ? "nobody" : summary.owner) + ": " + std::to_string(summary.lifetime_steps) + " steps, " +
           std::to_string(summary.watts) + " watts, " + std::to_string(summary.caught) + " caught, " +
           std::to_string(summary.found) + " found, " + std::to_string(summary.received) + " received, " +
           std::to_string(summary.journal_entries) + " journal entries";
}
