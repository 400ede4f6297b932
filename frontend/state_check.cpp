#include "frontend/state_check.h"

#include <cstring>
#include <memory>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/timing/melody_player.h"
#include "firmware/timing/time_base.h"
#include "frontend/eeprom_identity.h"
#include "frontend/sha1.h"

namespace {

const char* const UNREADABLE = "isn't a save state this version reads";
const char* const OTHER_IMAGE = "doesn't belong to this EEPROM image";
const char* const UNPROVEN = "has no EEPROM digest and doesn't match this walker's records";

// Restoring a state must never make time catch up for long: its scheduled events lie within
// a day of its own time, and its time is far from the end of the 64-bit range.
constexpr u64 ONE_DAY_TICKS = 86400ull * TICKS_PER_SECOND;
constexpr u64 LATEST_STATE_TIME = 1ull << 56;
// The step pacer counts at most one step a walking pass, 16 passes a second; the status record
// is saved at least every hour of the clock.
constexpr u32 MOST_STEPS_BETWEEN_STATUS_SAVES = 16 * 3600;

bool within_a_day_after(u64 event, u64 now) { return event >= now && event - now <= ONE_DAY_TICKS; }
bool is_bcd_below(u8 value, u8 limit) { return (value & 0x0F) <= 9 && value < limit; }
bool is_flag(u8 value) { return value <= 1; }

// One rule for a field outside device RAM: what the running device ever holds there. The
// display controller masks what it is sent, the clock counts in BCD, the flags are 0 or 1, the
// sound output register keeps bits 0, 1 and 7, and the time base schedules events just ahead.
struct FieldRule {
    const char* field;
    bool (*holds)(const Machine& record);
};

constexpr FieldRule FIELD_RULES[] = {
    {"display page", [](const Machine& m) { return m.lcd.page <= 15; }},
    {"display command length", [](const Machine& m) { return m.lcd.command_length <= 2; }},
    {"display on flag", [](const Machine& m) { return is_flag(m.lcd.display_on); }},
    {"display power save flag", [](const Machine& m) { return is_flag(m.lcd.power_save); }},
    {"clock second", [](const Machine& m) { return is_bcd_below(m.clock_second, 0x60); }},
    {"clock minute", [](const Machine& m) { return is_bcd_below(m.clock_minute, 0x60); }},
    {"clock hour", [](const Machine& m) { return is_bcd_below(m.clock_hour, 0x24); }},
    {"quarter phase", [](const Machine& m) { return m.quarter_phase <= 3; }},
    {"sampling flag", [](const Machine& m) { return is_flag(m.sampling_enabled); }},
    {"sound enabled flag", [](const Machine& m) { return is_flag(m.sound_enabled); }},
    {"sound running flag", [](const Machine& m) { return is_flag(m.sound_running); }},
    {"wake request", [](const Machine& m) { return is_flag(m.wake_request); }},
    {"events held flag", [](const Machine& m) { return is_flag(m.events_held); }},
    {"sound output", [](const Machine& m) { return (m.sound_output & ~SOUND_OUTPUT_ON) == 0; }},
    {"time", [](const Machine& m) { return m.now <= LATEST_STATE_TIME; }},
    {"next quarter second", [](const Machine& m) { return within_a_day_after(m.next_quarter, m.now); }},
    {"next motion sample",
     [](const Machine& m) { return m.sampling_enabled == 0 || within_a_day_after(m.next_sample, m.now); }},
    {"last sound event", [](const Machine& m) { return m.sound_last_event <= m.now; }},
    {"connection start", [](const Machine& m) { return m.ir_time_base <= m.now; }},
};

// The trailer's digest wherever it stands among the records after the core, or null.
const u8* trailer_digest(const u8* bytes, std::size_t count) {
    return find_state_record(bytes, count, STATE_TRAILER_TAG);
}

bool trailer_names(const u8* digest_bytes, const u8* eeprom) {
    const Sha1Digest digest = sha1_of(eeprom, EEPROM_SIZE);
    return std::memcmp(digest_bytes, digest.data(), digest.size()) == 0;
}

u32 big_endian_at(const u8* bytes, u16 offset, int width) {
    u32 value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | bytes[offset + i];
    return value;
}

// A copy of the status record whose checksum holds (1 + the sum of its bytes, mod 256).
bool status_copy_valid(const u8* eeprom, u16 start) {
    u8 sum = 1;
    for (u16 i = 0; i < STATUS_RECORD.length; ++i) sum = static_cast<u8>(sum + eeprom[start + i]);
    return eeprom[start + STATUS_RECORD.length] == sum;
}

// The status block in the state's RAM could have come from this copy of the image's status
// record: the hour and day counts, which the firmware saves the moment it changes them, are
// the same, and the lifetime steps are at most an hour's counting ahead.
bool status_agrees(const Machine& record, const u8* eeprom, u16 start) {
    if (!status_copy_valid(eeprom, start)) return false;
    const u8* saved = eeprom + start;
    const u16 hours = ram::hour_count - ram::status_block, days = ram::day_count - ram::status_block;
    const u16 steps = ram::lifetime_steps - ram::status_block;
    const u32 saved_steps = big_endian_at(saved, steps, 4), live_steps = read_be32(record, ram::lifetime_steps);
    return big_endian_at(saved, hours, 4) == read_be32(record, ram::hour_count) &&
           big_endian_at(saved, days, 2) == read_be16(record, ram::day_count) && live_steps >= saved_steps &&
           live_steps - saved_steps <= MOST_STEPS_BETWEEN_STATUS_SAVES;
}

bool records_agree(const Machine& record, const u8* eeprom) {
    return status_agrees(record, eeprom, STATUS_RECORD.primary) ||
           status_agrees(record, eeprom, STATUS_RECORD.secondary);
}

StateCheck verdict(StateVerdict kind, std::string reason) { return StateCheck{kind, std::move(reason)}; }

// Reads the core into a scratch record: a machine only ever holds a checked state.
std::unique_ptr<Machine> scratch_record(const u8* bytes) {
    auto record = std::make_unique<Machine>();
    transfer_state(StateDirection::buffer_to_machine, const_cast<u8*>(bytes), *record);
    return record;
}

StateCheck check_fields_of(const Machine& record) {
    for (const FieldRule& rule : FIELD_RULES)
        if (!rule.holds(record))
            return verdict(StateVerdict::out_of_range,
                           std::string(UNREADABLE) + ": its " + rule.field + " is out of range");
    return verdict(StateVerdict::usable, "");
}

void let_go_of_held_events(Machine& machine) {
    if (read_be16(machine, ram::main_mode) != MODE_CONNECTION) machine.events_held = 0;
}

}  // namespace

std::size_t state_with_trailer_length() { return state_length() + STATE_TRAILER_SIZE; }

StateCheck check_state_fields(const u8* bytes, std::size_t count) {
    if (bytes == nullptr) return verdict(StateVerdict::absent, "");
    if (!is_readable_state(bytes, count)) return verdict(StateVerdict::unreadable, UNREADABLE);
    return check_fields_of(*scratch_record(bytes));
}

StateCheck check_state(const u8* bytes, std::size_t count, const u8* eeprom, const u8* rom_window) {
    StateCheck fields = check_state_fields(bytes, count);
    if (fields.verdict != StateVerdict::usable) return fields;
    const u8* digest = trailer_digest(bytes, count);
    const bool trailer = digest != nullptr;
    if (trailer && !trailer_names(digest, eeprom)) return verdict(StateVerdict::other_image, OTHER_IMAGE);
    // The image the boot would format is kept only for a walker that was running with it.
    if (!eeprom_signature_matches(eeprom, rom_window) && !trailer)
        return verdict(StateVerdict::other_image, OTHER_IMAGE);
    if (!trailer && !records_agree(*scratch_record(bytes), eeprom)) return verdict(StateVerdict::unproven, UNPROVEN);
    return fields;
}

void restore_state(Machine& machine, const u8* bytes) {
    load_state(machine, bytes);
    let_go_of_held_events(machine);
}

StateCheck boot_from_state(Machine& machine, const u8* bytes, std::size_t count) {
    StateCheck check = check_state(bytes, count, machine.eeprom, machine.rom_window);
    if (check.verdict == StateVerdict::usable) restore_state(machine, bytes);
    else cold_boot(machine);
    return check;
}

bool boot_formats_image(const u8* eeprom, const u8* rom_window, const StateCheck& check) {
    return eeprom_image_is_foreign(eeprom, rom_window) && check.verdict != StateVerdict::usable;
}

std::size_t save_state_with_trailer(Machine& machine, u8* buffer) {
    const std::size_t length = transfer_state(StateDirection::machine_to_buffer, buffer, machine);
    std::memcpy(buffer + length, STATE_TRAILER_TAG, sizeof STATE_TRAILER_TAG);
    const Sha1Digest digest = sha1_of(machine.eeprom, EEPROM_SIZE);
    std::memcpy(buffer + length + sizeof STATE_TRAILER_TAG, digest.data(), digest.size());
    return length + STATE_TRAILER_SIZE;
}
