/*
 * Connects a peer task to a walker in the same process and drives both from one loop. Each
 * after_walker_step gathers the walker's output into a burst and resumes the parked task when a
 * burst is there or its wait has run out. PeerActionRun owns the link, session and task, and holds
 * the link open after the task ends until the walker has read the last bytes or a grace period
 * passes.
 */
#include "frontend/peer_link.h"

#include <utility>

#include "frontend/ir_buffers.h"

namespace {
constexpr u64 TICKS_PER_SECOND = 32768;
constexpr u64 LAST_BYTES_GRACE_MS = 500;  // for the walker to read the peer's last packet

bool walker_read_everything(const Machine& walker) { return walker.ir_rx_pos >= walker.ir_rx_length; }
}  // namespace

// The original slots are saved in the initialisers, before the body rewires them, so the
// destructor can restore them.
InProcessLink::InProcessLink(Machine& walker)
    : walker_(walker), saved_send_(walker.services.ir_send), saved_receive_(walker.services.ir_receive) {
    wire_ir_to_buffers(walker_);
    take_ir_bytes(walker_);  // what the walker sent before the link existed went nowhere
}

InProcessLink::~InProcessLink() {
    walker_.services.ir_send = saved_send_;
    walker_.services.ir_receive = saved_receive_;
}

void InProcessLink::send(const std::vector<std::uint8_t>& wire_bytes) { give_ir_bytes(walker_, wire_bytes); }

std::uint64_t InProcessLink::clock_ms() { return walker_.now * 1000 / TICKS_PER_SECOND; }

// Three answers: a queued burst, an empty one for a wait of zero, or nullopt, meaning the caller
// has to park.
std::optional<std::vector<std::uint8_t>> InProcessLink::receive_in_place(int timeout_ms) {
    if (!from_walker_.empty()) {
        std::vector<std::uint8_t> burst = std::move(from_walker_.front());
        from_walker_.pop_front();
        return burst;
    }
    if (timeout_ms <= 0) return std::vector<std::uint8_t>{};
    return std::nullopt;
}

void InProcessLink::park(peer_coro::coroutine_handle<> waiting, int timeout_ms) {
    parked_ = waiting;
    parked_until_ms_ = clock_ms() + static_cast<std::uint64_t>(timeout_ms);
}

std::vector<std::uint8_t> InProcessLink::take_parked_burst() { return std::exchange(parked_burst_, {}); }

void InProcessLink::after_walker_step() {
    std::vector<std::uint8_t> burst = take_ir_bytes(walker_);
    if (!burst.empty()) from_walker_.push_back(std::move(burst));
    // A resumed task may wait again at once; it is resumed again only for a burst that is
    // already here (it took any such burst without parking) or a wait that ran out.
    while (parked_) {
        // A burst is preferred even when the wait has expired. On expiry parked_burst_ stays
        // empty, which is how the task sees a timeout.
        if (!from_walker_.empty()) {
            parked_burst_ = std::move(from_walker_.front());
            from_walker_.pop_front();
        } else if (clock_ms() < parked_until_ms_) {
            break;
        }
        // parked_ is cleared before resuming because the task may park again during the call, and
        // clearing afterwards would lose that new handle.
        resume_task(std::exchange(parked_, {}));
    }
}

PeerActionRun::PeerActionRun(Machine& walker, PeerCommand command, const ContentPack& pack, const ConnectionId& own_random,
                             int connect_timeout_ms)
    : walker_(walker),
      command_(command),
      link_(walker),
      session_(link_, own_random),
      connect_deadline_ms_(link_.clock_ms() + static_cast<std::uint64_t>(connect_timeout_ms)),
      task_(connect_and_run(session_, std::move(command), pack, connect_timeout_ms)) {
    task_.start();
}

void PeerActionRun::after_walker_step() {
    link_.after_walker_step();
    if (!task_.done() || delivered_) return;
    const std::uint64_t now = link_.clock_ms();
    // Zero means not yet noted, so the grace period is measured from the first step that saw the
    // task done.
    if (done_at_ms_ == 0) done_at_ms_ = now;
    delivered_ = walker_read_everything(walker_) || now - done_at_ms_ >= LAST_BYTES_GRACE_MS;
}

int PeerActionRun::seconds_left_to_connect() {
    if (task_.done() || session_.connected()) return 0;
    const std::uint64_t now = link_.clock_ms();
    // Rounded up, so 2500 ms left shows as 3 and 0 appears only at the deadline.
    return now >= connect_deadline_ms_ ? 0 : static_cast<int>((connect_deadline_ms_ - now + 999) / 1000);
}

std::string PeerActionRun::status_line() {
    if (task_.done()) return outcome().line;
    if (!session_.connected()) return "Choose Connect on the walker (" + std::to_string(seconds_left_to_connect()) + " s left)";
    return "Talking to the walker: " + command_name(command_.kind) + "…";
}
