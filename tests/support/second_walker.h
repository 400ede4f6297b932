// Another walker for two walkers to meet: the demo walker's image with another owner (the owner
// record, bytes 16–55 of the identity record and bytes 8–47 of the visit record, which walkers
// compare to know whom they met) and the route's third creature as its companion.
#pragma once

#include <vector>

#include "device/machine.h"

void make_second_walker(u8* eeprom);

// A redundant record's bytes written into both copies, each followed by its checksum.
void write_record_copies(u8* eeprom, u16 primary, u16 secondary, const std::vector<u8>& record);
std::vector<u8> eeprom_bytes_of(const u8* eeprom, u16 address, u16 count);
