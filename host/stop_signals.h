// SIGINT, SIGTERM and SIGHUP end a run the way its own end does: the run notices between two
// steps, saves the walker and exits. A second signal of the same kind ends the program at once.
#pragma once

// Installs the handlers. Call before SDL starts, which then leaves them in place.
void catch_stop_signals();

// The signal that asked the run to stop, or 0.
int stop_signal_received();

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* stop_signal_name(int signal_number);
