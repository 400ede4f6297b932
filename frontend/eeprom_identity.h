// Whose EEPROM image this is: a walker formatted for the installed ROM starts with the ROM
// window's eight signature bytes; a blank one is all 0xFF. Anything else is a walker that the
// cold boot would format over, so front ends keep the user's copy first.
#pragma once

#include "device/machine.h"

// Neither blank nor formatted for the machine's ROM window.
bool eeprom_is_foreign(const Machine& machine);
