// A peer in the same process as the walker it talks to: the walker's infrared port (its
// Machine's buffers) wired to a PeerSession that the front end's own loop drives, so the window
// and the page can run the peer's commands without a socket or a second program.
//
// The walker keeps running in the front end's loop in real time. After every firmware_tick of
// it the loop calls after_walker_step(): what the walker sent becomes one burst for the peer,
// and a peer task waiting for the walker is resumed once a burst came or its wait ran out. The
// peer's waits are measured on the walker's own clock.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "device/machine.h"
#include "frontend/content_pack.h"
#include "frontend/peer_actions.h"
#include "peer/peer_session.h"
#include "peer/peer_transport.h"

class InProcessLink : public PeerTransport {
public:
    // Takes over the walker's infrared slots (and gives them back when destroyed).
    explicit InProcessLink(Machine& walker);
    ~InProcessLink() override;
    InProcessLink(const InProcessLink&) = delete;
    InProcessLink& operator=(const InProcessLink&) = delete;

    void send(const std::vector<std::uint8_t>& wire_bytes) override;
    std::uint64_t clock_ms() override;
    std::optional<std::vector<std::uint8_t>> receive_in_place(int timeout_ms) override;
    void park(peer_coro::coroutine_handle<> waiting, int timeout_ms) override;
    std::vector<std::uint8_t> take_parked_burst() override;

    // From the front end's loop after each step of the walker.
    void after_walker_step();

private:
    Machine& walker_;
    void (*saved_send_)(void*, u8);
    int (*saved_receive_)(void*);
    std::deque<std::vector<std::uint8_t>> from_walker_;
    peer_coro::coroutine_handle<> parked_;
    std::uint64_t parked_until_ms_ = 0;
    std::vector<std::uint8_t> parked_burst_;
};

// One peer command run against a walker in this process, as stepwalker-peer runs it: it waits
// for the walker's Connect (the user chooses it on the walker) and then does its work, all
// inside the front end's loop. Destroying a run halfway leaves the walker as a broken
// connection does: it times out on its own.
class PeerActionRun {
public:
    static constexpr int CONNECT_TIMEOUT_MS = 60000;

    PeerActionRun(Machine& walker, PeerCommand command, const ContentPack& pack, const ConnectionId& own_random,
                  int connect_timeout_ms = CONNECT_TIMEOUT_MS);

    // From the front end's loop after each firmware_tick of the walker.
    void after_walker_step();

    PeerCommandKind kind() const { return command_.kind; }
    // The command has run and the walker has read what the peer sent last (its end of the
    // connection), or had half a second to: a link taken away before that would leave the
    // walker waiting on bytes it never gets, and it would show that the link broke off.
    bool finished() const { return delivered_; }
    const PeerOutcome& outcome() { return task_.result(); }
    // While the peer waits for Connect: the whole seconds left; 0 once connected or finished.
    int seconds_left_to_connect();
    // "Choose Connect on the walker (57 s left)", "Talking to the walker…", or the outcome's line.
    std::string status_line();

private:
    Machine& walker_;
    PeerCommand command_;
    InProcessLink link_;
    PeerSession session_;
    std::uint64_t connect_deadline_ms_;
    PeerTask<PeerOutcome> task_;
    std::uint64_t done_at_ms_ = 0;  // on the walker's clock, once the task is done
    bool delivered_ = false;
};
