/*
 * Decodes the walker's own records and checks whether a save state can stand in for the saved
 * counters. The record decoders work on byte vectors already copied out, so decode_counters serves
 * both the EEPROM's status block and the one read from restored RAM. decode_live_state puts the
 * state file through check_state first and restores it into a separate Machine only when the
 * verdict is usable; otherwise it returns early with just a status and, for a refusal, the reason.
 */
#include "tools/inspect/decode_walker.h"

#include <algorithm>
#include <memory>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "frontend/state_check.h"

namespace {

constexpr u16 IDENTITY_FLAGS = 91;
constexpr u16 IDENTITY_GROUP = 92;
// Event 10, for example, is bit 2 of byte 57.
constexpr u16 RECEIVED_EVENT_FLAGS = 56;  // 16 bytes: event n is bit (n & 7) of byte 56 + n / 8
constexpr int RECEIVED_EVENT_COUNT = 128;

constexpr std::size_t OWNER_NUMBER = 0;
constexpr std::size_t OWNER_NAME = 4;
constexpr std::size_t OWNER_NAME_LENGTH = 16;
constexpr std::size_t OWNER_SERIAL = 0x14;

// Past the end of a record this gives 0xFF, as erased memory reads, while be16_at and be32_at give
// 0 there.
u8 byte_at(const std::vector<u8>& bytes, std::size_t offset) { return offset < bytes.size() ? bytes[offset] : 0xFF; }

}  // namespace

SignatureCheck check_signature(const ImageView& image, const std::optional<std::array<u8, 8>>& rom_bytes) {
    SignatureCheck check;
    for (u32 i = 0; i < 8; ++i) check.image_bytes[i] = image.at(i);
    check.rom_bytes = rom_bytes;
    // Blank is tested first, so an image of nothing but 0xFF is called blank with or without a ROM
    // to compare. A missing ROM comes next, because the comparison dereferences rom_bytes.
    if (image.all_equal(0, EEPROM_SIZE, 0xFF)) check.verdict = Formatting::blank;
    else if (!rom_bytes) check.verdict = Formatting::not_checked;
    else check.verdict = check.image_bytes == *rom_bytes ? Formatting::ours : Formatting::foreign;
    return check;
}

// `offset` is where the owner record starts inside the vector: 0 for a record of its own, 16 for
// the copy within the identity record, whose name then starts at byte 20.
Owner decode_owner(const std::vector<u8>& owner_record, std::size_t offset) {
    Owner owner;
    owner.number = be16_at(owner_record, offset + OWNER_NUMBER);
    owner.name = text_at(owner_record, offset + OWNER_NAME, OWNER_NAME_LENGTH);
    owner.serial = be32_at(owner_record, offset + OWNER_SERIAL);
    return owner;
}

Identity decode_identity(const std::vector<u8>& record) {
    Identity identity;
    identity.flags = byte_at(record, IDENTITY_FLAGS);
    identity.group = byte_at(record, IDENTITY_GROUP);
    identity.registering_peer = be32_at(record, 0);
    identity.walk_peer = be32_at(record, 4);
    identity.peer_walk_number = be16_at(record, 8);
    identity.walk_number = be16_at(record, 10);
    for (int n = 0; n < RECEIVED_EVENT_COUNT; ++n)
        if (byte_at(record, RECEIVED_EVENT_FLAGS + n / 8) & (1u << (n & 7))) identity.received_events.push_back(n);
    return identity;
}

Counters decode_counters(const std::vector<u8>& block) {
    // Turns a RAM address into an offset within the block, so the addresses in ram_map.h describe
    // the EEPROM copy as well and no second table has to be kept in step.
    auto offset = [](u16 address) { return static_cast<std::size_t>(address - ram::status_block); };
    Counters counters;
    counters.lifetime_steps = be32_at(block, offset(ram::lifetime_steps));
    counters.hour_count = be32_at(block, offset(ram::hour_count));
    counters.clock_seconds = be32_at(block, offset(ram::clock_seconds));
    counters.day_count = be16_at(block, offset(ram::day_count));
    counters.watts = be16_at(block, offset(ram::watts));
    counters.minute_count = be16_at(block, offset(ram::minute_count));
    counters.watt_step_remainder = byte_at(block, offset(ram::watt_step_remainder));
    counters.journal_next = byte_at(block, offset(ram::journal_next));
    counters.settings_byte = byte_at(block, offset(ram::settings_byte));
    return counters;
}

namespace {

// The ROM window the program would run with. Without a ROM the image is taken to be formatted
// for the one the program will find (the report says the signature wasn't checked).
std::vector<u8> rom_window_for(const RomSignature& rom, const std::vector<u8>& eeprom) {
    if (!rom.window.empty()) return rom.window;
    std::vector<u8> assumed(ROM_WINDOW_SIZE, 0xFF);
    // The image's own first bytes go where the ROM's signature would stand, so a comparison of the
    // two agrees; the rest of the window stays 0xFF.
    std::copy(eeprom.begin(), eeprom.begin() + SIGNATURE_LENGTH, assumed.begin() + (ROM_SIGNATURE - ROM_WINDOW_START));
    return assumed;
}

}  // namespace

LiveState decode_live_state(const WalkerFiles& files, const RomSignature& rom) {
    LiveState live;
    live.path = files.state_path;
    live.bytes = files.state.size();
    // Without a state file the status keeps its initial value. Only a file that was read goes on
    // to the check.
    switch (files.state_file) {
    case WalkerFiles::StateFile::absent: return live;
    case WalkerFiles::StateFile::unreadable: live.status = LiveState::Status::unreadable; return live;
    case WalkerFiles::StateFile::read: break;
    }
    // The program's own verdict, for the image and ROM it would start with.
    const std::vector<u8> window = rom_window_for(rom, files.eeprom);
    // The EEPROM and the window are passed without lengths, so both must be full-sized buffers.
    const StateCheck check = check_state(files.state.data(), files.state.size(), files.eeprom.data(), window.data());
    // A state of the wrong form counts as unreadable and carries no reason; one that was
    // understood but turned down is refused, and its reason ends up in the report's problems.
    switch (check.verdict) {
    case StateVerdict::usable: break;
    case StateVerdict::absent:
    case StateVerdict::unreadable: live.status = LiveState::Status::unreadable; return live;
    case StateVerdict::out_of_range:
    case StateVerdict::other_image:
    case StateVerdict::unproven:
        live.status = LiveState::Status::refused;
        live.reason = check.reason;
        return live;
    }
    // Into a scratch record of our own, as the program restores it.
    auto restored = std::make_unique<Machine>();
    // A copy, because `files` is const and the transfer is handed a writable pointer.
    std::vector<u8> bytes = files.state;
    transfer_state(StateDirection::buffer_to_machine, bytes.data(), *restored);
    const Machine& m = *restored;
    live.status = LiveState::Status::read;
    // The block is rebuilt byte by byte from RAM in the layout decode_counters expects.
    std::vector<u8> block(ram::status_block_length);
    for (u16 i = 0; i < ram::status_block_length; ++i) block[i] = ram_read(m, static_cast<u16>(ram::status_block + i));
    live.counters = decode_counters(block);
    // decode_counters doesn't cover these values, so they are read from RAM directly and are
    // filled only for a restored state.
    live.today_steps = read_be32(m, ram::today_steps);
    live.event_steps = read_be16(m, ram::event_steps);
    live.event_seconds = read_be16(m, ram::event_seconds);
    live.activity_flags = ram_read(m, ram::activity_flags);
    live.screen_state = ram_read(m, ram::screen_state);
    return live;
}
