// The device's 16-bit address space as the firmware sees it: RAM at 0xF780–0xFF7F,
// the ROM asset window at 0xBAC6–0xBFFF (read-only), 0xFF everywhere else.
// Multi-byte RAM values are big-endian and may start at odd addresses.
#pragma once

#include "device/machine.h"

// Index into machine.ram for a RAM address, or -1 outside RAM.
inline int ram_index(u16 address) {
    u16 index = static_cast<u16>(address + 0x0880);
    return index < RAM_SIZE ? index : -1;
}

u8 device_read(const Machine& machine, u16 address);
u8 ram_read(const Machine& machine, u16 address);
void device_write(Machine& machine, u16 address, u8 value);

u16 read_be16(const Machine& machine, u16 address);
u32 read_be32(const Machine& machine, u16 address);
void write_be16(Machine& machine, u16 address, u16 value);
void write_be32(Machine& machine, u16 address, u32 value);

// RAM bit helpers for flag bytes.
inline bool ram_bit(const Machine& machine, u16 address, u8 mask) { return (ram_read(machine, address) & mask) != 0; }
void set_ram_bits(Machine& machine, u16 address, u8 mask);
void clear_ram_bits(Machine& machine, u16 address, u8 mask);
