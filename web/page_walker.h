// What the page's interface files share inside the module: the one walker it holds, and what
// runs after each of that walker's firmware ticks (the peer hears the walker, the link between
// tabs begins a new pass). Not part of the page's interface (web/walker_api.h is).
#pragma once

#include "device/machine.h"

Machine& page_walker();
// True while a pass of the walker has waited past real time (the infrared connection's random
// waits) and real time has not caught up: the walker's bytes leave only afterwards, and what
// reaches it meanwhile is lost, as on the device.
bool waiting_past_real_time();

// ---- the peer's command in this page (web/peer_api.cpp) ----
// True while a command runs and waits on the walker: the page then slices device time finely.
bool peer_waiting();
void peer_after_tick();

// ---- the infrared link to another tab's walker (web/tab_link.cpp) ----
// Points the walker's infrared slots at the link; what arrived before is dropped.
void wire_tab_link(Machine& walker);
void tab_link_after_tick();
