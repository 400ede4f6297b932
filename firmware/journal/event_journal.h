// The event journal writer: a ring of 23 entries of 136 bytes at EEPROM 0xCF0C.
#pragma once

#include "device/machine.h"

// route: RAM address of a 190-byte route block copy; entry: RAM address of a 136-byte buffer.
void journal_append(Machine& machine, u16 route, u16 entry, u8 kind, u8 flag, u16 value, u8 variant);
