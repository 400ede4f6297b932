#include "host/ir_link.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/ir_buffers.h"
#include "host/udp_socket.h"

namespace {

constexpr long LAST_PORT = 65535;
constexpr std::size_t MAX_HOST_LENGTH = 255;

// A decimal port number 1–65535 at `text`, as "%d" reads it; moves `text` past it.
bool read_port(const char*& text, int& port) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text || errno != 0 || value < 1 || value > LAST_PORT) return false;
    port = static_cast<int>(value);
    text = end;
    return true;
}

}  // namespace

bool parse_ir_link_value(const std::string& value, int& listen_port, std::string& host, int& peer_port) {
    const char* text = value.c_str();
    if (!read_port(text, listen_port) || *text++ != ':') return false;
    std::size_t host_length = std::strcspn(text, ":");
    if (host_length == 0 || host_length > MAX_HOST_LENGTH || text[host_length] != ':') return false;
    host.assign(text, host_length);
    text += host_length + 1;
    return read_port(text, peer_port);
}

bool open_ir_link(Machine& machine, const std::string& text) {
    int listen_port = 0;
    int peer_port = 0;
    std::string host_name;
    if (!parse_ir_link_value(text, listen_port, host_name, peer_port)) {
        std::fprintf(stderr, "--ir wants LISTENPORT:HOST:PORT\n");
        return false;
    }
    const char* host = host_name.c_str();
    if (!resolve_udp_peer(host, peer_port, machine.ir_peer, &machine.ir_peer_length)) {
        std::fprintf(stderr, "can't resolve %s\n", host);
        return false;
    }
    machine.ir_socket = open_udp_listener(listen_port);
    if (machine.ir_socket < 0) {
        std::fprintf(stderr, "can't listen on UDP port %d\n", listen_port);
        return false;
    }
    // The kernel now drops other senders' datagrams before they can crowd out the peer's.
    connect_udp_socket(machine.ir_socket, machine.ir_peer, machine.ir_peer_length);
    machine.ir_enabled = 1;
    machine.services.ir_send = buffered_ir_send;
    machine.services.ir_receive = host_ir_receive;
    return true;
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
    return buffered_ir_receive(user);
}

void flush_ir(Machine& machine) {
    machine.ir_rx_read_in_pass = 0;
    if (machine.ir_tx_length == 0) return;
    send_datagram(machine.ir_socket, machine.ir_tx, static_cast<std::size_t>(machine.ir_tx_length), machine.ir_peer,
                  machine.ir_peer_length);
    machine.ir_tx_length = 0;
}

void drop_ir_arrivals(Machine& machine) {
    constexpr int MOST_DATAGRAMS = 256;  // a peer that keeps sending can't hold the walker here
    u8 scratch[IR_RX_CAPACITY];
    for (int i = 0; i < MOST_DATAGRAMS; ++i)
        if (receive_datagram_from_peer(machine.ir_socket, machine.ir_peer, machine.ir_peer_length, scratch, sizeof scratch) < 0)
            return;
}
