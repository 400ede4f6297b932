// What a walker holds, in one line, from its EEPROM image (or the parts of it a peer read):
// "registered walker of Robin: 1234 steps, 56 watts, 1 caught, 2 found, 0 received, 5 journal
// entries". The peer's read and return-walk say it, in every front end alike.
#pragma once

#include <string>
#include <vector>

#include "device/machine.h"

struct WalkerSummary {
    bool registered = false;
    std::string owner;  // empty when the owner record holds no name, or one not all printable
    u32 lifetime_steps = 0;
    u32 watts = 0;
    int caught = 0, found = 0, received = 0, journal_entries = 0;
};

// From a 65536-byte image; each redundant record is read from the copy the walker would use.
WalkerSummary summarise_walker(const std::vector<u8>& eeprom);
std::string summary_line(const WalkerSummary& summary);
