/*
 * Turns a demo EEPROM image into that of a different walker, in place. make_second_walker puts a
 * new owner block into the owner, identity and visit records, then copies a creature's data from
 * the route into the companion's place. The records kept in two copies go through
 * write_record_copies, so their checksums follow the new bytes.
 */
#include "support/second_walker.h"

#include <cstring>

namespace {

constexpr u16 OWNER = 0x0083, OWNER_COPY = 0x0183, OWNER_LENGTH = 40;
constexpr u16 IDENTITY = 0x00ED, IDENTITY_COPY = 0x01ED, IDENTITY_LENGTH = 104;
constexpr u16 VISIT_RECORD = 0xCC00;

// Owner number, secret number, name and serial number, as the pack lays them out.
std::vector<u8> second_owner() {
    std::vector<u8> owner(OWNER_LENGTH, 0);
    owner[0] = 0x31;
    owner[1] = 0x07;
    owner[2] = 0x44;
    owner[3] = 0x19;
    std::memcpy(owner.data() + 4, "SASHA", 5);
    owner[20] = 0x53;
    owner[21] = 0x57;
    owner[22] = 0x50;
    owner[23] = 0x32;
    return owner;
}

void copy_within(u8* eeprom, u16 from, u16 to, u16 count) { std::memmove(eeprom + to, eeprom + from, count); }

}  // namespace

std::vector<u8> eeprom_bytes_of(const u8* eeprom, u16 address, u16 count) { return {eeprom + address, eeprom + address + count}; }

void write_record_copies(u8* eeprom, u16 primary, u16 secondary, const std::vector<u8>& record) {
    // The checksum is 1 plus the bytes, modulo 256: for 0x10 and 0xF5 it is 0x06. It takes the
    // byte right after the record, so each copy needs size + 1 bytes.
    u8 sum = 1;
    for (u8 byte : record) sum = static_cast<u8>(sum + byte);
    for (u16 copy : {primary, secondary}) {
        std::memcpy(eeprom + copy, record.data(), record.size());
        eeprom[copy + record.size()] = sum;
    }
}

void make_second_walker(u8* eeprom) {
    std::vector<u8> owner = second_owner();
    write_record_copies(eeprom, OWNER, OWNER_COPY, owner);
    std::vector<u8> identity = eeprom_bytes_of(eeprom, IDENTITY, IDENTITY_LENGTH);
    std::memcpy(identity.data() + 16, owner.data(), OWNER_LENGTH);
    write_record_copies(eeprom, IDENTITY, IDENTITY_COPY, identity);
    std::memcpy(eeprom + VISIT_RECORD + 8, owner.data(), OWNER_LENGTH);

    // The route's third creature walks with it: its pictures, its name and its record.
    copy_within(eeprom, 0x9D7E, 0x91BE, 384);
    copy_within(eeprom, 0x9EFE, 0x933E, 1536);
    copy_within(eeprom, 0xA77E, 0x993E, 320);
    u8* route = eeprom + 0x8F00;
    route[0] = route[114];
    std::memcpy(route + 1, route + 115, 12);
    // Only this byte is masked, losing its top bit; the other 15 bytes from route offset 114 are
    // copied as they are.
    route[13] = route[127] & 0x7F;
    route[14] = route[128];
    route[15] = route[129];
}
