// event_message (state 12): a scripted sequence of message records (4 bytes each, in the
// ROM asset window or RAM) shown after a home-screen event; the centre button advances it.
#pragma once

#include "device/machine.h"

void event_message_input(Machine& machine);
void event_message_render(Machine& machine);
