// The walker-to-walker exchange seen from the connection: where its commands, its start on
// the handshake's answer and its result at the connection end plug in. The exchange itself
// (identities, transfers, summaries and the present) fills these in.
#pragma once

#include "device/machine.h"

// Commands 0x04 (acknowledgement of a write this walker sent), 0x0E, 0x10, 0x12, 0x14 and 0x16.
void exchange_command(Machine& machine, u8 cmd, u8 extra, u8 length);
// The initiator's start, right after it received the answer 0xF8 (link state 4).
void exchange_begin(Machine& machine);
// The connection end's action for pending 0x16: shows peer_visit.
void exchange_result(Machine& machine);
