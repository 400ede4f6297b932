// The walk-event roll, made at the first home-screen pass after the centre button has
// switched the display on.
#pragma once

#include "device/machine.h"

void walk_event_roll(Machine& machine);
