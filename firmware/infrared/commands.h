// The commands a connected peer sends: each is handled at once, answered with its reply
// packet, and may leave an action for the connection end (ir_pending) or end the
// connection. The payload is at ram::ir_payload, `length` bytes long.
#pragma once

#include "device/machine.h"

void ir_dispatch(Machine& machine, u8 cmd, u8 extra, u8 length);

// Copies the 104-byte payload to peer_record and applies its day-start hour and clock.
void load_peer_record(Machine& machine);
