/*
 * Moves bytes between device RAM and the EEPROM through the host's table, and keeps important
 * records in two checksummed copies. A reader loads both copies, judges each by its stored
 * checksum and repairs the bad or older one from the other; a writer finishes one copy before
 * starting the next. The exported multi-byte transfers clear the system flag for EEPROM transfers
 * before touching any data.
 */
#include "device/eeprom_routines.h"

#include "device/address_access.h"
#include "device/ram_map.h"

namespace {

void clear_transfer_bit(Machine& machine) { clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER); }

void copy_eeprom_to_ram(Machine& machine, u16 eeprom, u16 ram, u16 count) {
    for (u16 i = 0; i < count; ++i)
        device_write(machine, static_cast<u16>(ram + i), eeprom_read_byte(machine, static_cast<u16>(eeprom + i)));
}

void copy_ram_to_eeprom(Machine& machine, u16 eeprom, u16 ram, u16 count) {
    for (u16 i = 0; i < count; ++i)
        eeprom_write_byte(machine, static_cast<u16>(eeprom + i), ram_read(machine, static_cast<u16>(ram + i)));
}

// Writes the record now in RAM, followed by the given checksum byte, to one copy.
void store_copy(Machine& machine, u16 copy, u16 ram, u16 length, u8 checksum) {
    // The checksum goes last, so a write cut off partway normally leaves a sum that doesn't match
    // the bytes and the copy is rejected on reading.
    copy_ram_to_eeprom(machine, copy, ram, length);
    eeprom_write_byte(machine, static_cast<u16>(copy + length), checksum);
}

constexpr u16 STAGED_PAGE = 128;

void copy_page_through_scratch(Machine& machine, u16 from, u16 to) {
    // Cleared for each page, since commit_staged_data doesn't clear it itself.
    clear_transfer_bit(machine);
    copy_eeprom_to_ram(machine, from, ram::image_scratch, STAGED_PAGE);
    copy_ram_to_eeprom(machine, to, ram::image_scratch, STAGED_PAGE);
}

}  // namespace

u8 eeprom_read_byte(Machine& machine, u16 address) {
    u8 value = 0xFF;
    machine.host->eeprom_read(machine.host->user, address, &value, 1);
    return value;
}

void eeprom_write_byte(Machine& machine, u16 address, u8 value) {
    machine.host->eeprom_write(machine.host->user, address, &value, 1);
}

u8 record_checksum(const Machine& machine, u16 ram, u16 length) {
    // Starting from 1 gives an all-zero record the sum 1, so a zeroed copy with a zero checksum
    // byte is not valid.
    u8 sum = 1;
    for (u16 i = 0; i < length; ++i) sum = static_cast<u8>(sum + ram_read(machine, static_cast<u16>(ram + i)));
    return sum;
}

void eeprom_to_ram(Machine& machine, u16 eeprom, u16 ram, u16 count) {
    clear_transfer_bit(machine);
    // A count of zero still changes RAM: one zero byte is stored at the destination and the EEPROM
    // isn't read.
    if (count == 0) {
        device_write(machine, ram, 0);
        return;
    }
    copy_eeprom_to_ram(machine, eeprom, ram, count);
}

void ram_to_eeprom(Machine& machine, u16 eeprom, u16 ram, u16 count) {
    clear_transfer_bit(machine);
    copy_ram_to_eeprom(machine, eeprom, ram, count);
}

// A serial EEPROM's page write: a start inside a page wraps to the start of the same page.
void ram_to_eeprom_page(Machine& machine, u16 eeprom, u16 ram) {
    clear_transfer_bit(machine);
    for (u16 i = 0; i < 128; ++i) {
        // From 0x0170, the first 16 bytes fill 0x0170–0x017F and the other 112 go to
        // 0x0100–0x016F.
        u16 address = static_cast<u16>((eeprom & 0xFF80) | ((eeprom + i) & 0x7F));
        eeprom_write_byte(machine, address, ram_read(machine, static_cast<u16>(ram + i)));
    }
}

void read_redundant_record(Machine& machine, u16 primary, u16 secondary, u16 ram, u16 length) {
    clear_transfer_bit(machine);
    // The secondary is loaded first so that RAM ends up holding the primary, which wins when both
    // are valid.
    copy_eeprom_to_ram(machine, secondary, ram, length);
    u8 sum_secondary = record_checksum(machine, ram, length);
    copy_eeprom_to_ram(machine, primary, ram, length);
    u8 sum_primary = record_checksum(machine, ram, length);
    bool primary_valid = eeprom_read_byte(machine, static_cast<u16>(primary + length)) == sum_primary;
    bool secondary_valid = eeprom_read_byte(machine, static_cast<u16>(secondary + length)) == sum_secondary;

    if (primary_valid && secondary_valid) {
        // Differing sums mean the copies hold different data, as after a write cut off between
        // them; the primary, written first, is the newer.
        if (sum_primary != sum_secondary) store_copy(machine, secondary, ram, length, sum_primary);
    } else if (primary_valid) {
        copy_eeprom_to_ram(machine, primary, ram, length);
        store_copy(machine, secondary, ram, length, sum_primary);
    } else if (secondary_valid) {
        // RAM still holds the rejected primary, so the secondary must be reloaded before it is
        // used for the repair.
        copy_eeprom_to_ram(machine, secondary, ram, length);
        store_copy(machine, primary, ram, length, sum_secondary);
    } else {
        // With neither copy valid the caller gets all 0xFF. For 24 such bytes the computed sum is
        // 0xE9, not the 0xFF stored, so later reads take this branch again until a record is
        // written.
        for (u16 i = 0; i < length; ++i) device_write(machine, static_cast<u16>(ram + i), 0xFF);
        store_copy(machine, primary, ram, length, 0xFF);
        store_copy(machine, secondary, ram, length, 0xFF);
    }
}

// The primary is complete, checksum included, before the secondary is touched.
void write_redundant_record(Machine& machine, u16 primary, u16 secondary, u16 ram, u16 length) {
    clear_transfer_bit(machine);
    u8 checksum = record_checksum(machine, ram, length);
    store_copy(machine, primary, ram, length, checksum);
    store_copy(machine, secondary, ram, length, checksum);
}

// Staged peer data: 0xD700–0xFFFF → 0x8F00–0xB7FF, 0xD480–0xD6FF → 0xCC00–0xCE7F,
// a 128-byte page at a time through image_scratch.
void commit_staged_data(Machine& machine) {
    // Every page passes through the same 128 bytes of scratch, so this end address holds for the
    // whole commit. Whatever image_scratch held is lost.
    write_be16(machine, ram::transfer_end, ram::image_scratch + STAGED_PAGE);
    // The last page, p = 81, goes from 0xFF80 to 0xB780, so the source addresses stop just short
    // of wrapping.
    for (u16 p = 0; p < 82; ++p)
        copy_page_through_scratch(machine, static_cast<u16>(0xD700 + 128 * p), static_cast<u16>(0x8F00 + 128 * p));
    for (u16 p = 0; p < 5; ++p)
        copy_page_through_scratch(machine, static_cast<u16>(0xD480 + 128 * p), static_cast<u16>(0xCC00 + 128 * p));
}

// The 24 bytes put the checksums at 0x016E and 0x026E, directly before the commit marker's copies.
void save_status_block(Machine& machine) { write_redundant_record(machine, STATUS_RECORD, ram::status_block); }
