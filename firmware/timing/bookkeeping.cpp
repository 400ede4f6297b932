/*
 * Turns clock change flags into counter updates, journal entries and the daily step history, and
 * can reset all of these. run_bookkeeping handles minute, hour and day in that order, and the hour
 * step may itself raise the day flag. Counters live in RAM and reach EEPROM through
 * save_status_block, so they are changed first and saved afterwards. The reset patches an image of
 * the identity record in RAM and writes it back before clearing EEPROM areas.
 */
#include "firmware/timing/bookkeeping.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/journal/event_journal.h"
#include "firmware/timing/time_base.h"
#include "firmware/journal/walk_data.h"

namespace {

constexpr u32 COUNTER_LIMIT = 9'999'999;
constexpr u16 DAY_COUNT_LIMIT = 9999;
constexpr u8 LOW_LEVEL_THRESHOLD = 20;  // read_level at or below it raises the low-level icon

// The identity and flag record image during a reset.
constexpr u16 identity_image = ram::reset_identity_image;

void fill_ram(Machine& machine, u16 address, u16 count, u8 value) {
    for (u16 i = 0; i < count; ++i) device_write(machine, static_cast<u16>(address + i), value);
}

// EEPROM bytes set one at a time, as the device does.
void fill_eeprom(Machine& machine, u16 first, u16 last, u8 value) {
    clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER);
    // Both ends are included. The u32 counter lets the loop finish even when last is 0xFFFF.
    for (u32 address = first; address <= last; ++address) eeprom_write_byte(machine, static_cast<u16>(address), value);
}

void count_minute(Machine& machine) {
    u16 minutes = read_be16(machine, ram::minute_count);
    // Stops at 0xFFFF instead of wrapping to 0.
    if (minutes != 0xFFFF) write_be16(machine, ram::minute_count, static_cast<u16>(minutes + 1));
}

void journal_the_hour(Machine& machine) {
    write_be16(machine, ram::transfer_end, ram::image_scratch);
    journal_after_route_copy(machine, journal_kind::hourly, ram_read(machine, ram::settings_byte) & 1, 0, 0);
}

void count_hour(Machine& machine) {
    set_ram_bits(machine, ram::system_flags, SYSTEM_HOURLY_CHECK_DUE);
    u32 hours = read_be32(machine, ram::hour_count);
    // The hour count freezes as soon as either the lifetime steps or the hours reach 9,999,999.
    if (read_be32(machine, ram::lifetime_steps) < COUNTER_LIMIT && hours < COUNTER_LIMIT)
        write_be32(machine, ram::hour_count, hours + 1);
    save_status_block(machine);
    if (ram_bit(machine, ram::activity_flags, ACTIVITY_COMPANION_WALKS)) journal_the_hour(machine);
    // Starts the count again each hour, so the item index that store_event_item derives from it
    // never covers steps from before the last hour change.
    write_be16(machine, ram::event_steps, 0);
    // Raising the flag here is enough for the day to be counted in the same pass, since
    // run_bookkeeping tests it after this function returns.
    if (ram_read(machine, ram::day_start_hour) == ram_read(machine, ram::shown_hour))
        set_ram_bits(machine, ram::clock_change_flags, CLOCK_CHANGE_DAY);
}

// Today's steps go to the front of the seven-day history; the oldest day drops out.
void move_today_into_history(Machine& machine) {
    write_be16(machine, ram::transfer_end, ram::image_scratch + walk_data::daily_history_length);
    eeprom_to_ram(machine, walk_data::daily_history, ram::image_scratch, walk_data::daily_history_length);
    // Moves bytes from the end towards the front because source and target overlap. With seven
    // four-byte totals, byte 23 goes to 27 first and byte 0 to 4 last. The index is signed so that
    // it can reach -1 and stop.
    for (int i = walk_data::daily_history_length - 5; i >= 0; --i) {
        u16 from = static_cast<u16>(ram::image_scratch + i);
        device_write(machine, static_cast<u16>(from + 4), ram_read(machine, from));
    }
    write_be32(machine, ram::image_scratch, read_be32(machine, ram::today_steps));
    ram_to_eeprom(machine, walk_data::daily_history, ram::image_scratch, walk_data::daily_history_length);
    // Cleared only after the total has been written to the history.
    write_be32(machine, ram::today_steps, 0);
}

void count_day(Machine& machine) {
    u16 days = read_be16(machine, ram::day_count);
    if (days <= DAY_COUNT_LIMIT - 1) write_be16(machine, ram::day_count, static_cast<u16>(days + 1));
    save_status_block(machine);
    move_today_into_history(machine);
    for (u16 k = 0; k < 10; ++k) {
        u16 record = static_cast<u16>(walk_data::partner_history + walk_data::partner_record_length * k);
        // Sets bytes 8–47 of each of the ten partner records to 0xFF and leaves their first eight
        // bytes alone.
        fill_eeprom(machine, static_cast<u16>(record + 8), static_cast<u16>(record + 47), 0xFF);
    }
}

// settings_byte keeps bit 7; sound level 2, contrast step 4.
void reset_settings(Machine& machine) {
    // 0x24 is 2 << 1 for the sound level plus 4 << 3 for the contrast step. Bit 0 becomes 0.
    device_write(machine, ram::settings_byte, static_cast<u8>((ram_read(machine, ram::settings_byte) & 0x80) | 0x24));
}

// Changes RAM only; reset_walker saves the status block right after both calls.
void reset_watts_minutes_journal_and_settings(Machine& machine) {
    write_be16(machine, ram::watts, 0);
    write_be16(machine, ram::minute_count, 0);
    device_write(machine, ram::watt_step_remainder, 0);
    device_write(machine, ram::journal_next, 0);
    reset_settings(machine);
}

}  // namespace

void run_bookkeeping(Machine& machine) {
    // Returns before the flags are cleared, so a change raised during suspension stays pending.
    // Several minutes passed meanwhile still count as one, because a flag holds no number.
    if (ram_bit(machine, ram::system_flags, SYSTEM_BOOKKEEPING_SUSPENDED)) return;
    if (ram_bit(machine, ram::clock_change_flags, CLOCK_CHANGE_MINUTE)) count_minute(machine);
    if (ram_bit(machine, ram::clock_change_flags, CLOCK_CHANGE_HOUR)) count_hour(machine);
    if (ram_bit(machine, ram::clock_change_flags, CLOCK_CHANGE_DAY)) count_day(machine);
    clear_ram_bits(machine, ram::clock_change_flags, CLOCK_CHANGE_MINUTE | CLOCK_CHANGE_HOUR | CLOCK_CHANGE_DAY);
}

void run_hourly_check(Machine& machine) {
    read_redundant_record(machine, HOURLY_RECORD, ram::hourly_record);
    u8 a = ram_read(machine, ram::hourly_record);
    u8 b = ram_read(machine, static_cast<u16>(ram::hourly_record + 1));
    // The high nibble of the first byte is a check digit: its low nibble plus both nibbles of the
    // second byte, modulo 16. For 0xA2 0x35 that is 2 + 3 + 5 = 10, which matches 0xA. A mismatch
    // replaces the record with two zeros, which pass the check.
    if (((a + b + (b >> 4)) & 0x0F) != (a >> 4)) {
        device_write(machine, ram::hourly_record, 0);
        device_write(machine, static_cast<u16>(ram::hourly_record + 1), 0);
        write_redundant_record(machine, HOURLY_RECORD, ram::hourly_record);
    }
    // Without a host or a read_level callback the level counts as not low. A reading of exactly 20
    // counts as low.
    bool low = machine.host != nullptr && machine.host->read_level != nullptr &&
               machine.host->read_level(machine.host->user) <= LOW_LEVEL_THRESHOLD;
    if (low)
        set_ram_bits(machine, ram::system_flags, SYSTEM_LOW_LEVEL);
    else
        clear_ram_bits(machine, ram::system_flags, SYSTEM_LOW_LEVEL);
    clear_ram_bits(machine, ram::system_flags, SYSTEM_HOURLY_CHECK_DUE);
}

void reset_walker(Machine& machine, bool clear_holdings, bool full) {
    write_be16(machine, ram::event_steps, 0);
    write_be32(machine, ram::today_steps, 0);
    clear_ram_bits(machine, ram::activity_flags, ACTIVITY_REGISTERED | ACTIVITY_COMPANION_WALKS);

    read_redundant_record(machine, IDENTITY_RECORD, identity_image);
    fill_ram(machine, identity_image, 0x10, 0);
    // Covers bytes 72–91. Byte 91 holds the registered and companion bits, so cold_boot will not
    // bring back the activity flags cleared above.
    fill_ram(machine, static_cast<u16>(identity_image + 0x48), 0x14, 0);
    fill_ram(machine, static_cast<u16>(identity_image + 0x60), 4, 0);
    if (clear_holdings) fill_ram(machine, static_cast<u16>(identity_image + 0x38), 0x10, 0);
    device_write(machine, static_cast<u16>(identity_image + 0x5E), 0x00);
    device_write(machine, static_cast<u16>(identity_image + 0x5F), 0x02);
    // Loaded over the image from byte 16 on, before either branch writes the image back.
    read_redundant_record(machine, IDENTITY_IMAGE_RECORD, static_cast<u16>(identity_image + 0x10));

    if (full) {
        fill_ram(machine, static_cast<u16>(identity_image + 0x64), 4, 0);
        write_redundant_record(machine, IDENTITY_RECORD, identity_image);
        write_be16(machine, ram::day_count, 0);
        write_be32(machine, ram::lifetime_steps, 0);
        write_be32(machine, ram::hour_count, 0);
        write_be32(machine, ram::clock_seconds, FRESH_CLOCK_SECONDS);
        reset_watts_minutes_journal_and_settings(machine);
        // Saved after the counters, clock and settings have their new values, so that these are
        // what the next restart reads.
        save_status_block(machine);
        fill_eeprom(machine, 0xCE80, 0xDBCB, 0);
    } else {
        write_redundant_record(machine, IDENTITY_RECORD, identity_image);
        reset_watts_minutes_journal_and_settings(machine);
        save_status_block(machine);
        fill_eeprom(machine, walk_data::caught_slots, walk_data::walk_slots_last, 0);
        clear_journal_kinds(machine);
        fill_eeprom(machine, walk_data::daily_history, walk_data::daily_history + walk_data::daily_history_length - 1, 0);
    }
    // Also clears the event flag that makes store_special_creature refuse a second special
    // creature.
    if (clear_holdings) fill_eeprom(machine, walk_data::event_flags, walk_data::special_holdings_last, 0);
    fill_eeprom(machine, walk_data::partner_history, walk_data::partner_history_last, 0);
}
