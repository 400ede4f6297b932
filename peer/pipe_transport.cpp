/*
 * Holds bytes in both directions between the peer and a walker that advances only while receive
 * runs its steps.
 */
#include "peer/pipe_transport.h"

#include <utility>

// A step of zero or less becomes 1, since receive adds it to its wait and would otherwise never
// reach the timeout.
PipeTransport::PipeTransport(std::function<void()> run_walker_step, int step_ms)
    : run_walker_step_(std::move(run_walker_step)), step_ms_(step_ms > 0 ? step_ms : 1) {}

void PipeTransport::send(const std::vector<std::uint8_t>& wire_bytes) {
    to_walker_.insert(to_walker_.end(), wire_bytes.begin(), wire_bytes.end());
}

std::vector<std::uint8_t> PipeTransport::receive(int timeout_ms) {
    // A queued burst returns without running a step. Steps of 4 ms and a timeout of 10 run at most
    // three, 12 ms.
    for (int waited = 0; from_walker_.empty() && waited < timeout_ms; waited += step_ms_) {
        run_walker_step_();
        clock_ms_ += static_cast<std::uint64_t>(step_ms_);
    }
    if (from_walker_.empty()) return {};
    std::vector<std::uint8_t> burst = std::move(from_walker_.front());
    from_walker_.pop_front();
    return burst;
}

std::vector<std::uint8_t> PipeTransport::take_for_walker() { return std::exchange(to_walker_, {}); }

void PipeTransport::deliver_from_walker(std::vector<std::uint8_t> burst) {
    if (!burst.empty()) from_walker_.push_back(std::move(burst));
}
