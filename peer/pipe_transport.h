// A byte pipe to a walker in the same process. The owner of the walker supplies one step:
// it hands the walker the bytes from take_for_walker(), runs it for step_ms milliseconds and
// passes what the walker sent to deliver_from_walker(). The peer never touches the walker.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "peer/peer_transport.h"

class PipeTransport : public PeerTransport {
public:
    PipeTransport(std::function<void()> run_walker_step, int step_ms);

    void send(const std::vector<std::uint8_t>& wire_bytes) override;
    // Runs the walker step by step until it has sent something or timeout_ms have passed.
    std::vector<std::uint8_t> receive(int timeout_ms) override;

    // The walker's end of the pipe.
    std::vector<std::uint8_t> take_for_walker();
    void deliver_from_walker(std::vector<std::uint8_t> burst);

private:
    std::function<void()> run_walker_step_;
    int step_ms_;
    std::vector<std::uint8_t> to_walker_;
    std::deque<std::vector<std::uint8_t>> from_walker_;
};
