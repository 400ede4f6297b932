/*
 * Brings the machine from a cleared core to the home screen in walking mode. The EEPROM signature
 * decides whether stored state is restored or a blank walker is formatted. Both ways leave
 * settings and clock seconds in RAM, which the later sound, display and clock setup needs. A
 * commit that was cut off is finished before the walker starts running.
 */
#include "firmware/timing/cold_boot.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/graphics/display_startup.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/bookkeeping.h"
#include "firmware/timing/melody_player.h"
#include "firmware/timing/step_detection.h"
#include "firmware/timing/time_base.h"

namespace {

constexpr u16 RANDOM_SEED = 0x0153;  // EEPROM: four bytes, the first the most significant
// The same value that walk_start writes before it commits the staged data.
constexpr u8 COMMIT_PENDING = 0xA5;
constexpr u16 identity_scratch = ram::image_scratch;
constexpr u16 identity_walk_byte = identity_scratch + 91;  // bits 0–1: registered, a companion walks
constexpr u8 CONTRAST_MASK = 0x78;          // settings_byte bits 3–6: the contrast step

bool eeprom_carries_signature(Machine& machine) {
    for (u8 i = 0; i < SIGNATURE_LENGTH; ++i) {
        if (i != 0) clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER);
        if (eeprom_read_byte(machine, i) != device_read(machine, static_cast<u16>(ROM_SIGNATURE + i))) return false;
    }
    return true;
}

u8 sound_level_setting(const Machine& machine) { return (ram_read(machine, ram::settings_byte) >> 1) & 3; }

void restore_formatted_walker(Machine& machine) {
    read_redundant_record(machine, STATUS_RECORD, ram::status_block);
    u8 settings = ram_read(machine, ram::settings_byte);
    // A stored contrast step of 10 or more is replaced by 4, with the other bits kept: 0x58 holds
    // step 11 and becomes 0x20.
    if (((settings & CONTRAST_MASK) >> 3) >= 10) device_write(machine, ram::settings_byte, static_cast<u8>((settings & ~CONTRAST_MASK) | (4 << 3)));
    write_be16(machine, ram::transfer_end, identity_scratch + IDENTITY_RECORD.length);
    read_redundant_record(machine, IDENTITY_RECORD, identity_scratch);
    u8 walk = ram_read(machine, identity_walk_byte) & 3;  // registered, a companion walks
    u8 flags = ram_read(machine, ram::activity_flags);
    // Moves bits 0–1 of the identity byte to bits 1–2 of the activity flags, so 3 becomes 0x06.
    // The remaining flags, such as the display state set by cold_boot, are kept.
    device_write(machine, ram::activity_flags, static_cast<u8>((flags & ~0x06) | (walk << 1)));
}

void format_blank_walker(Machine& machine) {
    reset_walker(machine, true, true);
    device_write(machine, ram::sound_level, sound_level_setting(machine));
    // Contrast takes two bytes: the command, then the value, which is the step from the settings
    // plus the base.
    lcd_command(machine.lcd, 0x81);
    u8 contrast_step = (ram_read(machine, ram::settings_byte) >> 3) & 0x0F;
    lcd_command(machine.lcd, static_cast<u8>(contrast_step + ram_read(machine, ram::contrast_base)));
    // The signature is written last. A format that is cut off leaves it incomplete, and the next
    // boot formats again.
    for (u8 i = 0; i < SIGNATURE_LENGTH; ++i) {
        clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER);
        eeprom_write_byte(machine, i, device_read(machine, static_cast<u16>(ROM_SIGNATURE + i)));
    }
}

// A walk start cut off between its two marker writes is completed now.
void finish_interrupted_commit(Machine& machine) {
    read_redundant_record(machine, COMMIT_MARKER_RECORD, ram::commit_marker);
    if (ram_read(machine, ram::commit_marker) != COMMIT_PENDING) return;
    commit_staged_data(machine);
    // The marker is cleared only after the commit has finished, so another interruption leads to
    // another full attempt.
    device_write(machine, ram::commit_marker, 0);
    write_redundant_record(machine, COMMIT_MARKER_RECORD, ram::commit_marker);
}

void switch_sound_off(Machine& machine) {
    device_write(machine, ram::tempo, 120);
    device_write(machine, ram::sound_level, 0);
    machine.sound_period = machine.sound_duty_a = machine.sound_duty_b = 0;
    machine.sound_enabled = 0;
    write_be16(machine, ram::sound_ptr, 0);
    silence_tone(machine);
}

void seed_random_generator(Machine& machine) {
    clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER);
    for (u16 i = 0; i < 4; ++i) {
        u8 byte = eeprom_read_byte(machine, static_cast<u16>(RANDOM_SEED + i));
        device_write(machine, static_cast<u16>(ram::hourly_record + i), byte);
        // The bytes keep their order, which puts the first one in the most significant place when
        // random_next reads the state.
        device_write(machine, static_cast<u16>(ram::random_state + i), byte);
    }
}

}  // namespace

void cold_boot(Machine& machine) {
    clear_device_core(machine);
    // Set after the core is cleared. It points into this same Machine, so it is tied to the
    // object's address.
    machine.host = &machine.services;
    machine.next_quarter = QUARTER_PERIOD_TICKS;

    device_write(machine, ram::display_timeout, 60);
    device_write(machine, ram::awake_timeout, 90);
    write_be16(machine, ram::event_seconds, 3600);
    clear_step_state(machine);
    device_write(machine, ram::system_flags, 0x10);
    // Must come before the restore, which merges the walk bits into these flags.
    device_write(machine, ram::activity_flags, 0x10);  // power_state 2: display on

    if (eeprom_carries_signature(machine))
        restore_formatted_walker(machine);
    else
        format_blank_walker(machine);
    finish_interrupted_commit(machine);

    switch_sound_off(machine);
    // switch_sound_off has just set the level to 0, so the stored setting is applied again here.
    device_write(machine, ram::sound_level, sound_level_setting(machine));
    init_display(machine);

    set_clock(machine, read_be32(machine, ram::clock_seconds));
    // The display is on, so quarter-second events must request redraws from the start.
    machine.event_mask |= CLOCK_EVENT_QUARTER;

    seed_random_generator(machine);
    // Starts with no button down and no hold counted, so the first sample_buttons pass compares
    // against released buttons.
    for (u16 address = ram::buttons_down; address <= ram::centre_hold_count; ++address) device_write(machine, address, 0);
    // The old mode has to be saved before the next line replaces it.
    write_be16(machine, ram::previous_mode, read_be16(machine, ram::main_mode));
    write_be16(machine, ram::main_mode, MODE_WALKING);
    go_home(machine);
    machine.sampling_enabled = 1;
    machine.next_sample = machine.now + SAMPLE_PERIOD_TICKS;
}

void restore_tone_from_sound_timer(Machine& machine) {
    Tone tone = tone_of_sound_timer(machine);
    // Recording the tone as sent keeps these fields in step with what the host is told below.
    machine.tone_sent_frequency = tone.frequency;
    machine.tone_sent_level = tone.level;
    if (machine.host != nullptr && machine.host->set_tone != nullptr)
        machine.host->set_tone(machine.host->user, tone.frequency, tone.level);
}
