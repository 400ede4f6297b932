// The infrared link between two tabs of the page: each tab hands over what its walker sent
// after a turn as one burst, and the bursts another tab's walker sent arrive here. They reach
// the walker as datagrams reach the desktop program over UDP: one burst read per pass of the
// walker (a firmware tick), so that two bursts never run together into one packet. A walker
// that isn't connecting hears nothing, as no receiver listens then, and neither does one in
// the middle of a random wait; what it sent after such a wait leaves once real time has
// caught up with it.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE  // built natively for the tests
#endif

#include <cstring>
#include <deque>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "frontend/ir_buffers.h"
#include "web/page_walker.h"
#include "web/walker_api.h"

namespace {

constexpr std::size_t MOST_ARRIVALS = 32;  // a tab that floods the link can't grow this

std::deque<std::vector<u8>> arrivals;
u8 link_buffer[IR_RX_CAPACITY];

bool connecting(const Machine& walker) { return read_be16(walker, ram::main_mode) == MODE_CONNECTION; }

// The ir_receive slot: the next byte of the burst being read; a new burst only once per pass.
int tab_link_receive(void* user) {
    Machine& walker = *static_cast<Machine*>(user);
    if (walker.ir_rx_pos == walker.ir_rx_length && walker.ir_rx_read_in_pass == 0) {
        walker.ir_rx_read_in_pass = 1;
        if (arrivals.empty()) return -1;
        const std::vector<u8>& burst = arrivals.front();
        std::memcpy(walker.ir_rx, burst.data(), burst.size());
        walker.ir_rx_length = static_cast<i32>(burst.size());
        walker.ir_rx_pos = 0;
        arrivals.pop_front();
    }
    return buffered_ir_receive(user);
}

// The link holds the walker's slots; while a peer command runs here, its own link does.
bool link_wired(const Machine& walker) { return walker.services.ir_receive == tab_link_receive; }

}  // namespace

void wire_tab_link(Machine& walker) {
    walker.services.ir_send = buffered_ir_send;
    walker.services.ir_receive = tab_link_receive;
    arrivals.clear();
    walker.ir_tx_length = 0;
    walker.ir_rx_length = 0;
    walker.ir_rx_pos = 0;
    walker.ir_rx_read_in_pass = 0;
}

void tab_link_after_tick() { page_walker().ir_rx_read_in_pass = 0; }

extern "C" {

// The bursts in and out: IR_RX_CAPACITY bytes.
EMSCRIPTEN_KEEPALIVE u8* walker_link_buffer() { return link_buffer; }

// A burst of `length` bytes (in the link buffer) that another tab's walker sent. 1 when the
// walker hears it: it is connecting, not waiting, and no peer command of this page holds its
// infrared port.
EMSCRIPTEN_KEEPALIVE int walker_link_arrive(u32 length) {
    Machine& walker = page_walker();
    if (length == 0 || length > IR_RX_CAPACITY || !link_wired(walker) || !connecting(walker) || waiting_past_real_time())
        return 0;
    if (arrivals.size() == MOST_ARRIVALS) arrivals.pop_front();
    arrivals.emplace_back(link_buffer, link_buffer + length);
    return 1;
}

// What the walker sent since the last call, copied into the link buffer: its length (0 when it
// sent nothing, is still inside a wait, or a peer command of this page is talking to it).
EMSCRIPTEN_KEEPALIVE u32 walker_link_take() {
    Machine& walker = page_walker();
    if (!link_wired(walker) || waiting_past_real_time()) return 0;
    const std::vector<u8> burst = take_ir_bytes(walker);
    if (!burst.empty()) std::memcpy(link_buffer, burst.data(), burst.size());  // an empty vector may hold no buffer
    return static_cast<u32>(burst.size());
}

// 1 while the walker is in a connection (Connect chosen, until it ends).
EMSCRIPTEN_KEEPALIVE int walker_is_connecting() { return connecting(page_walker()) ? 1 : 0; }

}  // extern "C"
