// What the inspector found in a walker file: plain records filled by the decoders (one file per
// topic) and read by the text and JSON writers. Numbers are kept as the walker holds them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "device/machine.h"

// The file as read: the walker itself reads at most 65536 bytes and sees 0xFF past a short file.
struct FileFacts {
    std::string path;
    std::size_t bytes_read = 0;
    bool longer_than_eeprom = false;
    bool shorter_than_eeprom() const { return bytes_read < EEPROM_SIZE; }
};

// The identity bytes 0–7 against the ROM's signature.
enum class Formatting { ours, blank, foreign, not_checked };
struct SignatureCheck {
    Formatting verdict = Formatting::not_checked;
    std::array<u8, 8> image_bytes{};
    std::optional<std::array<u8, 8>> rom_bytes;
    std::string rom_path;  // the ROM compared with, or why none was
};

// One redundant record: both copies checked as the walker's reader checks them.
enum class CopyUsed { primary, secondary, neither };
struct RecordCheck {
    const char* name = "";
    u16 primary = 0;
    u16 secondary = 0;
    u16 length = 0;
    bool primary_valid = false;
    bool secondary_valid = false;
    bool copies_differ = false;  // both valid, bytes not equal
    bool never_written = false;  // both copies and their checksums erased (0xFF): not damage
    CopyUsed used = CopyUsed::neither;
    std::vector<u8> bytes;  // what the walker loads: the copy used, or 0xFF when neither is valid
    int damaged_copies() const { return never_written ? 0 : !primary_valid + !secondary_valid; }
};

// The status block: 24 bytes at 0x0156 in the EEPROM, RAM 0xF780 in a running walker.
struct Counters {
    u32 lifetime_steps = 0;
    u32 hour_count = 0;
    u32 clock_seconds = 0;
    u16 day_count = 0;
    u16 watts = 0;
    u16 minute_count = 0;
    u8 watt_step_remainder = 0;
    u8 journal_next = 0;
    u8 settings_byte = 0;
};

// The running device from the save state beside the file, when the program would restore it.
struct LiveState {
    // unreadable: not a state this version reads; refused: the program's own check turns it
    // down at the next start (which then starts the walker from its EEPROM); `reason` completes
    // "PATH.state …" as the program says it.
    enum class Status { absent, unreadable, refused, read } status = Status::absent;
    std::string path;
    std::size_t bytes = 0;
    std::string reason;
    Counters counters;
    u32 today_steps = 0;
    u16 event_steps = 0;
    u16 event_seconds = 0;
    u8 activity_flags = 0;
    u8 screen_state = 0;
};

// Names are the content pack's for ids it holds (its library description), else empty.
struct CreatureRecord {
    u16 id = 0;
    std::string name;
    u8 level = 0;  // bits 0–6 of byte 13
    bool rare = false;  // bit 1 of byte 14
    int route_index = -1;  // which of the route's three creatures has this id; -1 none
};

struct ItemSlot {
    int slot = 0;
    u16 id = 0;
    std::string name;
    int route_index = -1;  // which of the route's ten items has this id; -1 none
};

struct Owner {
    u16 number = 0;
    std::string name;  // bytes 4–19 of the owner record as text, empty when not printable
    u32 serial = 0;
};

struct Identity {
    u8 flags = 0;  // byte 91: bit 0 registered, bit 1 a companion walks
    u8 group = 0;  // byte 92: walkers meet only walkers with the same value
    u32 registering_peer = 0;  // bytes 0–3
    u32 walk_peer = 0;          // bytes 4–7
    u16 peer_walk_number = 0;   // bytes 8–9
    u16 walk_number = 0;        // bytes 10–11
    std::vector<int> received_events;  // flags set in bytes 56–71
    bool registered() const { return (flags & 0x01) != 0; }
    bool companion_walks() const { return (flags & 0x02) != 0; }
};

struct Route {
    bool sent = false;         // false while the route block is erased: no walk was ever sent
    CreatureRecord companion;  // the companion record, bytes 0–15 of the route block
    std::string label;         // bytes 16–37 as text, empty when not printable
    bool variant = false;      // settings bit 0: the variant picture and name
    std::array<CreatureRecord, 3> creatures{};
    std::array<u16, 10> item_ids{};
    std::array<std::string, 10> item_names{};
    int number = 0;             // the pack's route with this label; 0 none
    std::string name;           // its name in the pack
    std::string variant_name;   // the name its variant picture shows
    int companion_pal = 0;      // the pack's pal whose creature walks here; 0 none
};

struct SpecialHoldings {
    u8 event_flags = 0;  // EEPROM 0xB800
    bool special_creature = false;  // bit 5
    bool letter = false;            // bit 4
    bool special_gift = false;      // bit 6
    std::array<bool, 4> stamps{};   // bits 0–3
    std::optional<CreatureRecord> stored_creature;  // 0xBA44, when bit 5 is set
    std::optional<u16> stored_gift_id;               // 0xBD46, when a gift is stored
    std::string stored_gift_name;
    bool reward_claimed = false;  // 0xCE88 bit 0
};

struct JournalEntry {
    int index = 0;  // 0–22, its place in the ring
    u8 kind = 0;
    std::string what;     // the kind in words
    u32 clock_seconds = 0;
    u16 value = 0;
    u16 companion_id = 0;
    u16 creature_id = 0;  // bytes 12–13
    u16 event_steps = 0;
    u32 today_steps = 0;
    int route_item = -1;  // item entries: the route item whose id is the value
    int route_creature = -1;
    u32 partner_steps = 0;  // a partner's present: the partner's steps that day
    std::string item_name;  // item entries: the value's name
    std::string creature_name;
    std::string companion_name;
};

struct PartnerRecord {
    int index = 0;  // 0 newest
    bool met_today = false;  // bytes 8–47 not yet cleared by the day change
    Owner owner;  // bytes 8–47: the partner's owner record
};

struct LastVisit {
    u32 today_steps = 0;
    u16 event_steps = 0;
    u16 companion_id = 0;
    std::string route_label;
    std::string companion_name;
    std::string route_name;
};

struct WalkerReport {
    FileFacts file;
    SignatureCheck signature;
    std::vector<RecordCheck> records;
    bool commit_pending = false;  // commit marker 0xA5: staged data moves at the next start
    Owner owner;
    Identity identity;
    Counters saved;  // the status block as last saved in the EEPROM
    LiveState live;
    std::array<u32, 7> daily_steps{};  // most recent day first
    Route route;
    std::vector<std::pair<int, CreatureRecord>> caught;  // slot, record
    std::vector<ItemSlot> found;
    std::vector<ItemSlot> received;
    SpecialHoldings specials;
    std::optional<int> journal_position_out_of_range;
    std::vector<JournalEntry> journal;  // oldest first
    std::vector<PartnerRecord> partners;  // newest first
    std::optional<LastVisit> last_visit;
    std::string names_from;  // the library description the names come from; empty: none found

    int damaged_copies() const;
    bool has_problems() const;  // what makes the exit status 2
    std::vector<std::string> problems() const;  // one short phrase each
};

// The counters that are current: the save state's when it was read, else the EEPROM's.
const Counters& current_counters(const WalkerReport& report);
