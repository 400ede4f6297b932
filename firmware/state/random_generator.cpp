/*
 * Advances the shared random state by one step and returns the value just stored.
 */
#include "firmware/state/random_generator.h"

#include "device/address_access.h"
#include "device/ram_map.h"

u32 random_next(Machine& machine) {
    u32 x = random_successor(read_be32(machine, ram::random_state));
    write_be32(machine, ram::random_state, x);
    return x;
}
