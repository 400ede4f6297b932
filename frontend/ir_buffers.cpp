/*
 * Queues infrared bytes in two arrays of the Machine. The slots find it through their user
 * pointer, so services.user must point to the Machine before either is called.
 */
#include "frontend/ir_buffers.h"

#include <cstring>

namespace {
Machine& machine_of(void* user) { return *static_cast<Machine*>(user); }
}  // namespace

void wire_ir_to_buffers(Machine& machine) {
    machine.services.ir_send = buffered_ir_send;
    machine.services.ir_receive = buffered_ir_receive;
}

void buffered_ir_send(void* user, u8 byte) {
    Machine& machine = machine_of(user);
    if (machine.ir_tx_length < IR_TX_CAPACITY) machine.ir_tx[machine.ir_tx_length++] = byte;
}

int buffered_ir_receive(void* user) {
    Machine& machine = machine_of(user);
    // Reading only moves ir_rx_pos; the space is reclaimed when the next burst is given.
    if (machine.ir_rx_pos >= machine.ir_rx_length) return -1;
    return machine.ir_rx[machine.ir_rx_pos++];
}

void give_ir_bytes(Machine& machine, const std::vector<u8>& bytes) {
    // What was already read makes room at the front.
    const i32 left = machine.ir_rx_length - machine.ir_rx_pos;
    // Source and destination can overlap, hence memmove: with 5 bytes held and 2 read, 3 move down
    // by 2.
    std::memmove(machine.ir_rx, machine.ir_rx + machine.ir_rx_pos, static_cast<std::size_t>(left));
    machine.ir_rx_pos = 0;
    machine.ir_rx_length = left;
    for (u8 byte : bytes)
        if (machine.ir_rx_length < IR_RX_CAPACITY) machine.ir_rx[machine.ir_rx_length++] = byte;
}

std::vector<u8> take_ir_bytes(Machine& machine) {
    std::vector<u8> bytes(machine.ir_tx, machine.ir_tx + machine.ir_tx_length);
    // Resetting the length makes room for the next burst, so the bytes are copied out first.
    machine.ir_tx_length = 0;
    return bytes;
}
