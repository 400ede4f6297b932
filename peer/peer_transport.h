// How the peer reaches a walker: bursts of wire bytes (already transformed, exactly as they
// travel) in both directions. A burst is what one side sent at once: one UDP datagram, or
// what an in-process walker sent during one step of its front end.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "peer/peer_task.h"

class PeerTransport {
public:
    virtual ~PeerTransport() = default;
    // Sends one burst to the walker.
    virtual void send(const std::vector<std::uint8_t>& wire_bytes) = 0;
    // Milliseconds on the clock the peer's waits are measured by: wall time over UDP, the
    // walker's own time for a walker in this process.
    virtual std::uint64_t clock_ms() = 0;

    // The next burst from the walker within timeout_ms (empty when none came), when the
    // transport can wait for it in place. A transport whose walker runs in someone else's loop
    // returns nullopt when no burst is there yet; the task waiting for it is then parked and
    // resumed from that loop once a burst came or the time was up.
    virtual std::optional<std::vector<std::uint8_t>> receive_in_place(int timeout_ms) = 0;
    virtual void park(peer_coro::coroutine_handle<> waiting, int timeout_ms);
    // What the parked task receives when it is resumed (empty when the time was up).
    virtual std::vector<std::uint8_t> take_parked_burst();
};

// A transport that can always wait in place: it blocks (a socket) or runs the walker itself.
class WaitingTransport : public PeerTransport {
public:
    // The next burst, waiting up to timeout_ms; empty when none came.
    virtual std::vector<std::uint8_t> receive(int timeout_ms) = 0;
    std::optional<std::vector<std::uint8_t>> receive_in_place(int timeout_ms) override { return receive(timeout_ms); }
};

// `co_await next_burst(transport, ms)`: the walker's next burst, or empty after ms.
struct NextBurst {
    PeerTransport& transport;
    int timeout_ms;
    std::optional<std::vector<std::uint8_t>> burst;

    bool await_ready() {
        burst = transport.receive_in_place(timeout_ms);
        return burst.has_value();
    }
    void await_suspend(peer_coro::coroutine_handle<> waiting) { transport.park(waiting, timeout_ms); }
    std::vector<std::uint8_t> await_resume() { return burst ? std::move(*burst) : transport.take_parked_burst(); }
};

inline NextBurst next_burst(PeerTransport& transport, int timeout_ms) { return {transport, timeout_ms, std::nullopt}; }
