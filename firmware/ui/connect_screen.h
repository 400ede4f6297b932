// The start of a connection from the user's side: the connecting picture, with and without
// the signal mark, drawn into both display banks (the connection alternates them), then the
// connection itself.
#pragma once

#include "device/machine.h"

// Does nothing unless the walking loop runs (main_mode 0x7882).
void start_connect(Machine& machine);
