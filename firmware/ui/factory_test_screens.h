// The factory test screens a peer starts by infrared: the self-test (state 22), which steps
// through display patterns, a button check, an EEPROM check, the hourly record's check and a
// clock check, and leads to the motion test (23), which the step analysis judges and moves to
// motion_test_failed (24) on failure. Text comes from the ROM's small font.
#pragma once

#include "device/machine.h"

void self_test_input(Machine& machine);
void self_test_render(Machine& machine);
void motion_test_render(Machine& machine);
void motion_test_failed_render(Machine& machine);

// Writes the pattern (i + k) mod 256 over page k of the EEPROM from 0x0300 to 0xFFFF through
// RAM 0xF8F0, reads every page back, then puts back every byte it overwrote. True when every
// byte read back as written.
bool eeprom_pattern_check(Machine& machine);
