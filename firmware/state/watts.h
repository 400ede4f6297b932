// The watt balance (ram::watts, held at WATTS_LIMIT): earned by steps, finds and gifts, spent
// on the games. Every floor of the firmware pays in or out through these.
#pragma once

#include "device/machine.h"

constexpr u16 WATTS_LIMIT = 9999;

// watts = min(watts + amount, WATTS_LIMIT). The caller saves the status block.
void add_watts(Machine& machine, u16 amount);

// Pays `amount` watts (never below 0) and saves the status block.
void spend_watts(Machine& machine, u8 amount);
