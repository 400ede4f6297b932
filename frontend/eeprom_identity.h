// Whose EEPROM image this is: a walker formatted for the installed ROM starts with the ROM
// window's eight signature bytes; a blank one is all 0xFF. Anything else is a walker that the
// cold boot would format over, so front ends keep the user's copy first.
#pragma once

#include "device/machine.h"

// All 0xFF: a new walker.
bool eeprom_image_is_blank(const u8* eeprom);
// The image's first eight bytes equal the ROM window's signature (a null window reads 0xFF).
bool eeprom_signature_matches(const u8* eeprom, const u8* rom_window);
// Neither blank nor formatted for the ROM window.
bool eeprom_image_is_foreign(const u8* eeprom, const u8* rom_window);
inline bool eeprom_is_foreign(const Machine& machine) { return eeprom_image_is_foreign(machine.eeprom, machine.rom_window); }
