#include "firmware/infrared/walker_exchange.h"

#include "firmware/state/screen_states.h"

// Until the exchange arrives a walker takes no part in it: its commands are dropped, the
// initiator sends nothing after the handshake (the responder then times out) and a pending
// 0x16 only shows the visit screen.
void exchange_command(Machine&, u8, u8, u8) {}
void exchange_begin(Machine&) {}
void exchange_result(Machine& machine) { set_screen_state(machine, screen::peer_visit); }
