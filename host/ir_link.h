// The infrared port carried over UDP: bytes the firmware sends are queued and leave as one
// datagram per flush; received datagrams from the one configured peer form one byte stream.
#pragma once

#include <string>

#include "device/machine.h"

// Parses LISTENPORT:HOST:PORT, resolves the peer, binds the listen port and fills slots 7 and 8.
// On failure it has reported on standard error and returns false (exit status 1).
bool open_ir_link(Machine& machine, const std::string& text);

void host_ir_send(void* user, u8 byte);
int host_ir_receive(void* user);  // 0..255, or -1 when no byte waits

// Sends the queued bytes as one datagram and empties the queue, sent or not.
void flush_ir(Machine& machine);
