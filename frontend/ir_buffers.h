// The walker's infrared port kept in the Machine's own buffers: the bytes it sends gather in
// ir_tx until the front end takes them as one burst, and the bytes it receives are served from
// ir_rx. The UDP link fills and empties these buffers through a socket; walkers wired in one
// process (a front end's peer, a second walker, the tests) move the bursts themselves.
#pragma once

#include <vector>

#include "device/machine.h"

// Points the ir_send and ir_receive slots at the buffers.
void wire_ir_to_buffers(Machine& machine);

// The ir_send slot: queues a byte (dropped when the queue is full).
void buffered_ir_send(void* user, u8 byte);
// The ir_receive slot: the next byte received, or -1 when none waits.
int buffered_ir_receive(void* user);

// Appends a burst to what the walker will receive (what doesn't fit is dropped).
void give_ir_bytes(Machine& machine, const std::vector<u8>& bytes);
// Takes what the walker sent since the last call: one burst (empty when it sent nothing).
std::vector<u8> take_ir_bytes(Machine& machine);
