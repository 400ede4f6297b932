// Brings the LCD controller up from the stored start-up script (EEPROM record 0x00AC/0x01AC),
// or the ROM default at 0xBEB8 when none is stored, then clears both banks and shows bank 0.
#pragma once

#include "device/machine.h"

void init_display(Machine& machine);
