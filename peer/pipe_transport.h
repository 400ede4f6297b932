// A byte pipe to a walker in the same process that the pipe runs itself, as fast as it goes:
// the owner of the walker supplies one step (it hands the walker the bytes from
// take_for_walker(), runs it for step_ms milliseconds and passes what the walker sent to
// deliver_from_walker()), and every wait of the peer runs such steps. The peer never touches
// the walker. (A front end whose walker runs in its own loop uses its in-process link instead.)
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "peer/peer_transport.h"

class PipeTransport : public WaitingTransport {
public:
    PipeTransport(std::function<void()> run_walker_step, int step_ms);

    void send(const std::vector<std::uint8_t>& wire_bytes) override;
    // Runs the walker step by step until it has sent something or timeout_ms have passed.
    std::vector<std::uint8_t> receive(int timeout_ms) override;
    // The walker's time as the pipe ran it: step_ms per step.
    std::uint64_t clock_ms() override { return clock_ms_; }

    // The walker's end of the pipe.
    std::vector<std::uint8_t> take_for_walker();
    void deliver_from_walker(std::vector<std::uint8_t> burst);

private:
    std::function<void()> run_walker_step_;
    int step_ms_;
    std::uint64_t clock_ms_ = 0;
    std::vector<std::uint8_t> to_walker_;
    std::deque<std::vector<std::uint8_t>> from_walker_;
};
