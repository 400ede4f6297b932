// The screens that show how an infrared exchange ended: a peer's visit, an error or result
// message, a walk arriving or leaving, a gift. The connection's end sets the state and its
// variables; the sequences then run by themselves, phase by phase, at four redraws a second.
#pragma once

#include "device/machine.h"

void peer_visit_render(Machine& machine);

void comm_error_input(Machine& machine);
void comm_error_render(Machine& machine);

void comm_arrival_input(Machine& machine);
void comm_arrival_render(Machine& machine);

void comm_departure_input(Machine& machine);
void comm_departure_render(Machine& machine);

void comm_gift_input(Machine& machine);
void comm_gift_render(Machine& machine);
