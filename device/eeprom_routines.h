// Moving bytes between the EEPROM (through HostServices, one byte at a time) and device RAM,
// including the checksummed redundant records that survive a cut-off write.
// None of these write transfer_end: each caller stores the value the device would leave.
#pragma once

#include "device/machine.h"

// Single EEPROM bytes through the host's table (always present once a boot has run).
u8 eeprom_read_byte(Machine& machine, u16 address);
void eeprom_write_byte(Machine& machine, u16 address, u8 value);

// Record checksum: 1 + the sum of the record's RAM bytes (read with ram_read), mod 256.
u8 record_checksum(const Machine& machine, u16 ram, u16 length);

void eeprom_to_ram(Machine& machine, u16 eeprom, u16 ram, u16 count);
void ram_to_eeprom(Machine& machine, u16 eeprom, u16 ram, u16 count);
void ram_to_eeprom_page(Machine& machine, u16 eeprom, u16 ram);
void read_redundant_record(Machine& machine, u16 primary, u16 secondary, u16 ram, u16 length);
void write_redundant_record(Machine& machine, u16 primary, u16 secondary, u16 ram, u16 length);
void commit_staged_data(Machine& machine);

// The redundant records the firmware keeps (primary, secondary, length).
struct RedundantRecord {
    u16 primary;
    u16 secondary;
    u16 length;
};
constexpr RedundantRecord HOURLY_RECORD{0x0080, 0x0180, 2};
constexpr RedundantRecord IDENTITY_IMAGE_RECORD{0x0083, 0x0183, 40};
constexpr RedundantRecord DISPLAY_SCRIPT_RECORD{0x00AC, 0x01AC, 64};
constexpr RedundantRecord IDENTITY_RECORD{0x00ED, 0x01ED, 104};
constexpr RedundantRecord STATUS_RECORD{0x0156, 0x0256, 24};
constexpr RedundantRecord COMMIT_MARKER_RECORD{0x016F, 0x026F, 1};

inline void read_redundant_record(Machine& machine, const RedundantRecord& record, u16 ram) {
    read_redundant_record(machine, record.primary, record.secondary, ram, record.length);
}
inline void write_redundant_record(Machine& machine, const RedundantRecord& record, u16 ram) {
    write_redundant_record(machine, record.primary, record.secondary, ram, record.length);
}

// The status save: the 24-byte status_block to its redundant record.
void save_status_block(Machine& machine);
