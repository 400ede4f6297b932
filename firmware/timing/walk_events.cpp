#include "firmware/timing/walk_events.h"

// Empty entry point: the roll arrives with the random finds and the screens.
void walk_event_roll(Machine&) {}
