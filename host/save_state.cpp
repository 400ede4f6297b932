#include "host/save_state.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/melody_player.h"
#include "firmware/timing/time_base.h"

namespace {

// Restoring a state must never make time catch up for long: its scheduled events lie within
// a day of its own time, and its time is far from the end of the 64-bit range.
constexpr u64 ONE_DAY_TICKS = 86400ull * TICKS_PER_SECOND;
constexpr u64 LATEST_STATE_TIME = 1ull << 56;

using EepromDigest = std::array<u8, EEPROM_DIGEST_SIZE>;

EepromDigest eeprom_digest(const u8* eeprom) {
    EepromDigest digest{};
    unsigned char full[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(eeprom, EEPROM_SIZE, full, &length, EVP_sha1(), nullptr) == 1 && length == EEPROM_DIGEST_SIZE)
        std::memcpy(digest.data(), full, EEPROM_DIGEST_SIZE);
    return digest;
}

bool within_a_day_after(u64 event, u64 now) { return event >= now && event - now <= ONE_DAY_TICKS; }

bool is_bcd_below(u8 value, u8 limit) { return (value & 0x0F) <= 9 && value < limit; }

bool is_main_mode(u16 mode) { return mode == MODE_WALKING || mode == MODE_SOUND || mode == MODE_CONNECTION; }

// The display controller's registers and the time base hold only what the device can.
bool core_fields_in_range(const Machine& record) {
    const LcdController& lcd = record.lcd;
    if (lcd.page > 15 || lcd.command_length > 2 || lcd.display_on > 1 || lcd.power_save > 1) return false;
    if (!is_bcd_below(record.clock_second, 0x60) || !is_bcd_below(record.clock_minute, 0x60) ||
        !is_bcd_below(record.clock_hour, 0x24) || record.quarter_phase > 3)
        return false;
    if (record.sampling_enabled > 1 || record.sound_enabled > 1 || record.sound_running > 1 ||
        record.wake_request > 1 || record.events_held > 1)
        return false;
    return record.sound_output == 0 || record.sound_output == SOUND_OUTPUT_OFF || record.sound_output == SOUND_OUTPUT_ON;
}

bool schedule_in_range(const Machine& record) {
    if (record.now > LATEST_STATE_TIME || !within_a_day_after(record.next_quarter, record.now)) return false;
    if (record.sampling_enabled != 0 && !within_a_day_after(record.next_sample, record.now)) return false;
    if (record.sound_last_event > record.now || record.ir_time_base > record.now) return false;
    // Events are held back only while a connection runs.
    return record.events_held == 0 || read_be16(record, ram::main_mode) == MODE_CONNECTION;
}

// RAM variables that address something by their value.
bool ram_fields_in_range(const Machine& record) {
    constexpr u8 POWER_STATE_SHIFT = 3;
    constexpr u8 LAST_POWER_STATE = 2;
    constexpr u8 LAST_SAMPLE_SLOT = 63;
    constexpr u8 LAST_JOURNAL_ENTRY = 22;
    constexpr u8 LAST_WATT_REMAINDER = 19;
    const u16 previous_mode = read_be16(record, ram::previous_mode);
    return ram_read(record, ram::draw_bank) <= 1 && is_main_mode(read_be16(record, ram::main_mode)) &&
           (previous_mode == 0 || is_main_mode(previous_mode)) &&
           ((ram_read(record, ram::activity_flags) & ACTIVITY_POWER_STATE_MASK) >> POWER_STATE_SHIFT) <= LAST_POWER_STATE &&
           ram_read(record, ram::sample_index) <= LAST_SAMPLE_SLOT &&
           ram_read(record, ram::journal_next) <= LAST_JOURNAL_ENTRY &&
           ram_read(record, ram::watt_step_remainder) <= LAST_WATT_REMAINDER;
}

}  // namespace

std::string state_path_for(const std::string& eeprom_path) { return eeprom_path + ".state"; }

std::vector<u8> state_file_bytes(Machine& machine, std::optional<u64> saved_at_ms) {
    std::vector<u8> buffer(STATE_BUFFER_SIZE);
    std::size_t length = state_length();
    if (length + STATE_TRAILER_SIZE > STATE_BUFFER_SIZE) return {};  // never: the core is 6216 bytes
    transfer_state(StateDirection::machine_to_buffer, buffer.data(), machine);
    std::memcpy(buffer.data() + length, STATE_TRAILER_TAG, sizeof STATE_TRAILER_TAG);
    EepromDigest digest = eeprom_digest(machine.eeprom);
    std::memcpy(buffer.data() + length + sizeof STATE_TRAILER_TAG, digest.data(), digest.size());
    buffer.resize(length + STATE_TRAILER_SIZE);
    if (saved_at_ms) append_state_saved_at(buffer, *saved_at_ms);
    return buffer;
}

StateVerdict check_state(const u8* bytes, std::size_t count, const u8* eeprom) {
    if (!is_readable_state(bytes, count)) return StateVerdict::unreadable;
    const u8* saved_digest = find_state_record(bytes, count, STATE_TRAILER_TAG);
    if (saved_digest != nullptr && std::memcmp(saved_digest, eeprom_digest(eeprom).data(), EEPROM_DIGEST_SIZE) != 0)
        return StateVerdict::other_eeprom;
    // Read into a scratch record first: the machine itself only ever holds a checked state.
    auto scratch = std::make_unique<Machine>();
    transfer_state(StateDirection::buffer_to_machine, const_cast<u8*>(bytes), *scratch);
    if (!core_fields_in_range(*scratch) || !schedule_in_range(*scratch) || !ram_fields_in_range(*scratch))
        return StateVerdict::unreadable;
    return StateVerdict::usable;
}

