/*
 * Carries the walker's infrared bytes over one UDP socket that talks to a single peer. Starting a
 * link parses and resolves the peer first, then swaps sockets and installs the send and receive
 * services; closing undoes this. While the link runs, the receive service hands out bytes from
 * ir_rx and refills it from the socket at most once between two calls of flush_ir, which sends
 * what ir_tx has gathered. The link's state lives in the Machine.
 */
#include "host/ir_link.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    // No digits, overflow, and values such as 0 or 65536 fail here, before the cast to int; port
    // and text then stay as they were.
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

bool start_ir_link(Machine& machine, const std::string& text, std::string& error) {
    int listen_port = 0;
    int peer_port = 0;
    std::string host;
    if (!parse_ir_link_value(text, listen_port, host, peer_port)) {
        error = "--ir wants LISTENPORT:HOST:PORT";
        return false;
    }
    // The address is resolved into a local copy so that an unknown host leaves the running link as
    // it was.
    u8 peer[sizeof machine.ir_peer];
    i32 peer_length = 0;
    if (!resolve_udp_peer(host.c_str(), peer_port, peer, &peer_length)) {
        error = "can't resolve " + host;
        return false;
    }
    close_ir_link(machine);  // a link open before lets go of its port first
    const int socket = open_udp_listener(listen_port);
    if (socket < 0) {
        error = "can't listen on UDP port " + std::to_string(listen_port);
        return false;
    }
    std::memcpy(machine.ir_peer, peer, sizeof peer);
    machine.ir_peer_length = peer_length;
    machine.ir_socket = socket;
    // The kernel now drops other senders' datagrams before they can crowd out the peer's.
    connect_udp_socket(machine.ir_socket, machine.ir_peer, machine.ir_peer_length);
    machine.ir_enabled = 1;
    machine.ir_rx_pos = machine.ir_rx_length = 0;
    machine.ir_tx_length = 0;
    machine.services.ir_send = buffered_ir_send;
    machine.services.ir_receive = host_ir_receive;
    return true;
}

bool open_ir_link(Machine& machine, const std::string& text) {
    std::string error;
    if (start_ir_link(machine, text, error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

void close_ir_link(Machine& machine) {
    // Without a link ir_socket may hold 0, which can be a real descriptor, so the flag decides
    // whether there is anything to close.
    if (!machine.ir_enabled) return;
    close_udp_socket(machine.ir_socket);
    machine.ir_socket = -1;
    machine.ir_enabled = 0;
    machine.ir_rx_pos = machine.ir_rx_length = 0;
    machine.ir_tx_length = 0;
    machine.services.ir_send = nullptr;
    machine.services.ir_receive = nullptr;
}

int host_ir_receive(void* user) {
    Machine& machine = *static_cast<Machine*>(user);
    if (machine.ir_rx_pos == machine.ir_rx_length && machine.ir_rx_read_in_pass == 0) {
        // Set before the read, so an empty socket too is asked only once until flush_ir clears the
        // mark.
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
    // A result of 0 doesn't end the drain, only a negative one does; bytes already in ir_rx stay.
    for (int i = 0; i < MOST_DATAGRAMS; ++i)
        if (receive_datagram_from_peer(machine.ir_socket, machine.ir_peer, machine.ir_peer_length, scratch, sizeof scratch) < 0)
            return;
}
