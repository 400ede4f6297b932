#include "peer/peer_transport.h"

#include <cstdio>
#include <cstdlib>

// Only a transport that can't wait in place ever parks a task; for any other, a park is a
// fault in the transport.
void PeerTransport::park(peer_coro::coroutine_handle<>, int) {
    std::fputs("a peer transport that waits in place was asked to park a task\n", stderr);
    std::abort();
}

std::vector<std::uint8_t> PeerTransport::take_parked_burst() { return {}; }
