// The peer's end of a walker's --ir link: an IPv4 UDP socket bound to a local port, sending to
// and accepting datagrams only from the walker's address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "peer/peer_transport.h"

class UdpTransport : public WaitingTransport {
public:
    UdpTransport() = default;
    ~UdpTransport() override;
    UdpTransport(const UdpTransport&) = delete;
    UdpTransport& operator=(const UdpTransport&) = delete;

    // Binds listen_port on all local addresses (0 picks a free port) and resolves the walker.
    // On failure returns false with a one-line reason in `error`.
    bool open(int listen_port, const std::string& walker_host, int walker_port, std::string& error);
    int local_port() const { return local_port_; }

    void send(const std::vector<std::uint8_t>& wire_bytes) override;
    std::vector<std::uint8_t> receive(int timeout_ms) override;
    // Wall time (a monotonic clock).
    std::uint64_t clock_ms() override;

private:
    int socket_ = -1;
    int local_port_ = 0;
    std::uint32_t walker_address_ = 0;  // network order
    std::uint16_t walker_port_ = 0;     // network order
};
