#include "host/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t received = 0;

void note_stop_signal(int signal_number) { received = signal_number; }

}  // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    // The handler goes back to the default after one delivery: a second Ctrl+C always ends it.
    action.sa_flags = SA_RESETHAND;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

int stop_signal_received() { return received; }

const char* stop_signal_name(int signal_number) {
    switch (signal_number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}
