/*
 * Copies a sound from the EEPROM into RAM by way of a four-byte table entry: a little-endian
 * offset, a length and a checksum. An entry over the length limit leaves the current sound
 * untouched.
 */
#include "firmware/ui/screen_sounds.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/timing/melody_player.h"

void play_sound(Machine& machine, u8 sound) {
    if (ram_read(machine, ram::sound_level) == 0) return;
    u16 entry = static_cast<u16>(SOUND_TABLE + 4 * sound);
    u8 entry_bytes[4];
    for (int i = 0; i < 4; ++i) entry_bytes[i] = eeprom_read_byte(machine, static_cast<u16>(entry + i));
    u16 offset = static_cast<u16>(entry_bytes[0] | entry_bytes[1] << 8);
    u8 length = entry_bytes[2];
    if (length > SOUND_LENGTH_LIMIT) return;

    write_be16(machine, ram::sound_ptr, ram::sound_buffer);
    eeprom_to_ram(machine, static_cast<u16>(SOUND_DATA + offset), ram::sound_buffer, length);
    // Records are two bytes, so an odd last byte stays out of the checksum: length 7 sums 6 bytes,
    // and the end code is sought in the sixth.
    u16 whole_records = static_cast<u16>(length & 0xFE);
    u8 total = 0;
    for (u16 i = 0; i < whole_records; ++i) total = static_cast<u8>(total + ram_read(machine, static_cast<u16>(ram::sound_buffer + i)));
    u8 last_code_byte = device_read(machine, static_cast<u16>(ram::sound_buffer + whole_records - 1));
    bool valid = total == entry_bytes[3] && (last_code_byte & 0x7E) == 0x7E;
    if (valid) {
        write_be16(machine, ram::note_periods, 0);
        write_be16(machine, ram::gap_periods, 0);
    } else {
        end_sound(machine);
    }
}
