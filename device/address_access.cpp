/*
 * Maps 16-bit device addresses onto machine.ram and the read-only ROM asset window. RAM accesses
 * go through ram_index, so an address outside RAM never indexes the array: a write there is
 * dropped. The 16- and 32-bit helpers are built from the byte ones, high byte first, so they need
 * no alignment.
 */
#include "device/address_access.h"

u8 device_read(const Machine& machine, u16 address) {
    int index = ram_index(address);
    if (index >= 0) return machine.ram[index];
    bool in_window = address >= ROM_WINDOW_START && address < ROM_WINDOW_START + ROM_WINDOW_SIZE;
    if (in_window && machine.rom_window != nullptr) return machine.rom_window[address - ROM_WINDOW_START];
    return 0xFF;
}

// Unlike device_read this sees RAM only: a ROM window address reads 0xFF here, as record checksums
// and flag bits expect RAM bytes.
u8 ram_read(const Machine& machine, u16 address) {
    int index = ram_index(address);
    return index >= 0 ? machine.ram[index] : 0xFF;
}

void device_write(Machine& machine, u16 address, u8 value) {
    int index = ram_index(address);
    if (index >= 0) machine.ram[index] = value;
}

// The multi-byte helpers read through ram_read/device_read byte by byte, so a value that
// straddles the end of RAM reads 0xFF for the missing bytes and loses them on write.
u16 read_be16(const Machine& machine, u16 address) {
    // Bytes 0x12, 0x34 read as 0x1234. The cast keeps the second address in 16 bits, so 0xFFFF is
    // followed by 0x0000.
    return static_cast<u16>(device_read(machine, address) << 8 | device_read(machine, static_cast<u16>(address + 1)));
}

u32 read_be32(const Machine& machine, u16 address) {
    return static_cast<u32>(read_be16(machine, address)) << 16 | read_be16(machine, static_cast<u16>(address + 2));
}

void write_be16(Machine& machine, u16 address, u16 value) {
    device_write(machine, address, static_cast<u8>(value >> 8));
    device_write(machine, static_cast<u16>(address + 1), static_cast<u8>(value));
}

void write_be32(Machine& machine, u16 address, u32 value) {
    write_be16(machine, address, static_cast<u16>(value >> 16));
    write_be16(machine, static_cast<u16>(address + 2), static_cast<u16>(value));
}

// Read, modify, write: the bits outside the mask keep their values.
void set_ram_bits(Machine& machine, u16 address, u8 mask) {
    device_write(machine, address, static_cast<u8>(ram_read(machine, address) | mask));
}

void clear_ram_bits(Machine& machine, u16 address, u8 mask) {
    device_write(machine, address, static_cast<u8>(ram_read(machine, address) & ~mask));
}
