// How the peer reaches a walker: bursts of wire bytes (already transformed, exactly as they
// travel) in both directions. A burst is what one side sent at once: one UDP datagram, or
// what an in-process walker sent during one step.
#pragma once

#include <cstdint>
#include <vector>

class PeerTransport {
public:
    virtual ~PeerTransport() = default;
    // Sends one burst to the walker.
    virtual void send(const std::vector<std::uint8_t>& wire_bytes) = 0;
    // The next burst from the walker, waiting up to timeout_ms (of the walker's time for an
    // in-process walker, of wall time over UDP); empty when none came.
    virtual std::vector<std::uint8_t> receive(int timeout_ms) = 0;
};
