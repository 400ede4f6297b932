// Walkers wired byte to byte in one process: the infrared slots use the machine's own queues
// (sent bytes gather in ir_tx, received bytes come from ir_rx), and a test moves the bytes
// between machines, or between a machine and the peer library's pipe, after each step.
#pragma once

#include <memory>
#include <vector>

#include "device/machine.h"
#include "frontend/ir_buffers.h"
#include "peer/peer_session.h"
#include "peer/pipe_transport.h"
#include "peer/walker_setup.h"

inline void wire_ir_in_memory(Machine& machine) { wire_ir_to_buffers(machine); }

// The content pack's list of writes (build/demo-walker.writes); a test failure when unreadable.
std::vector<EepromRun> demo_walker_writes();

// Two machines side by side, stepped in turns of step_ms; what one sends in a step reaches
// the other before its next step.
void run_wired_pair(Machine& a, Machine& b, u32 ms, u32 step_ms = 10);

// A walker on the peer library's byte pipe: every step of the peer's waiting runs the walker
// for 10 ms and carries the bytes both ways.
struct PipedWalker {
    std::unique_ptr<Machine> machine;
    PipeTransport pipe;
    PeerSession peer;

    explicit PipedWalker(std::unique_ptr<Machine> walker, ConnectionId peer_random = {0x5A, 0x17, 0xC3, 0x08});
    void step();
    void run_ms(u32 ms);
    // Holds the host's centre button for one step (the peer's next wait releases it).
    void press_centre();
};

// The demo walker, cold-booted and run for 0.3 s, on the pipe.
std::unique_ptr<PipedWalker> piped_demo_walker();
