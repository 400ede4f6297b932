#include "firmware/infrared/connection_loop.h"

// Empty entry point: the connection loop arrives with the infrared connection.
void ir_connection_loop(Machine&, u64) {}
