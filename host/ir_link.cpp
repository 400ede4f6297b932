#include "host/ir_link.h"

#include <cstdio>

#include "host/udp_socket.h"

bool open_ir_link(Machine& machine, const std::string& text) {
    int listen_port = 0;
    int peer_port = 0;
    char host[256];
    if (std::sscanf(text.c_str(), "%d:%255[^:]:%d", &listen_port, host, &peer_port) != 3) {
        std::fprintf(stderr, "--ir wants LISTENPORT:HOST:PORT\n");
        return false;
    }
    if (!resolve_udp_peer(host, peer_port, machine.ir_peer, &machine.ir_peer_length)) {
        std::fprintf(stderr, "can't resolve %s\n", host);
        return false;
    }
    machine.ir_socket = open_udp_listener(listen_port);
    if (machine.ir_socket < 0) {
        std::fprintf(stderr, "can't listen on UDP port %d\n", listen_port);
        return false;
    }
    machine.ir_enabled = 1;
    machine.services.ir_send = host_ir_send;
    machine.services.ir_receive = host_ir_receive;
    return true;
}

void host_ir_send(void* user, u8 byte) {
    Machine& machine = *static_cast<Machine*>(user);
    if (machine.ir_tx_length < IR_TX_CAPACITY) machine.ir_tx[machine.ir_tx_length++] = byte;
}

int host_ir_receive(void* user) {
    Machine& machine = *static_cast<Machine*>(user);
    if (machine.ir_rx_pos == machine.ir_rx_length && machine.ir_rx_read_in_pass == 0) {
        machine.ir_rx_read_in_pass = 1;
        long length = receive_datagram_from_peer(machine.ir_socket, machine.ir_peer, machine.ir_peer_length,
                                                 machine.ir_rx, IR_RX_CAPACITY);
        if (length <= 0) return -1;
        machine.ir_rx_length = static_cast<i32>(length);
        machine.ir_rx_pos = 0;
    }
    return ir_receive_from_buffer(user);
}

int ir_receive_from_buffer(void* user) {
    Machine& machine = *static_cast<Machine*>(user);
    if (machine.ir_rx_pos >= machine.ir_rx_length) return -1;
    return machine.ir_rx[machine.ir_rx_pos++];
}

void flush_ir(Machine& machine) {
    machine.ir_rx_read_in_pass = 0;
    if (machine.ir_tx_length == 0) return;
    send_datagram(machine.ir_socket, machine.ir_tx, static_cast<std::size_t>(machine.ir_tx_length), machine.ir_peer,
                  machine.ir_peer_length);
    machine.ir_tx_length = 0;
}
