// Read-only access to a 64 KB EEPROM image: addresses wrap at 0x10000 as the walker's do, so
// no field of any image can read outside it.
#pragma once

#include <string>
#include <vector>

#include "device/machine.h"

class ImageView {
public:
    explicit ImageView(const u8* bytes) : bytes_(bytes) {}

    u8 at(u32 address) const { return bytes_[address & 0xFFFF]; }
    u16 be16(u32 address) const { return static_cast<u16>(at(address) << 8 | at(address + 1)); }
    u16 le16(u32 address) const { return static_cast<u16>(at(address) | at(address + 1) << 8); }
    u32 be32(u32 address) const { return static_cast<u32>(be16(address)) << 16 | be16(address + 2); }
    std::vector<u8> bytes(u32 address, u32 count) const;
    bool all_equal(u32 address, u32 count, u8 value) const;
    // Printable ASCII up to the first 0, blanks trimmed; empty when any other byte shows up.
    std::string text(u32 address, u32 count) const;

private:
    const u8* bytes_;
};

// The same reading rules for a record already copied out (redundant records, slots).
u16 be16_at(const std::vector<u8>& bytes, std::size_t offset);
u32 be32_at(const std::vector<u8>& bytes, std::size_t offset);
std::string text_at(const std::vector<u8>& bytes, std::size_t offset, std::size_t count);
