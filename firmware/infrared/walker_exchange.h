// Two walkers meet: the walker that received the answer 0xF8 asks (the initiator) and drives
// every transfer; the other answers with the ordinary EEPROM commands. Each checks that the
// other may visit, receives its companion's pictures, name and visit record, and sends a
// summary of its day; at the connection's end each gets a present (an item of its own route,
// or watts when its received-item slots are full), keeps the visit in its partner history,
// journals the present and shows peer_visit.
#pragma once

#include "device/machine.h"

// Commands 0x04 (acknowledgement of a write this walker sent), 0x0E, 0x10, 0x12, 0x14 and 0x16.
void exchange_command(Machine& machine, u8 cmd, u8 extra, u8 length);
// The initiator's start, right after it received the answer 0xF8 (link state 4): its identity.
void exchange_begin(Machine& machine);
// The connection end's action for pending 0x16: the present, the partner history, the
// journal entry, and peer_visit.
void exchange_result(Machine& machine);
