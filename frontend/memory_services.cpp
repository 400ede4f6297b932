/*
 * Connects the host services to fields of the Machine itself: each slot receives the user pointer
 * and casts it back to the Machine.
 */
#include "frontend/memory_services.h"

#include <cstring>

#include "frontend/motion_synthesis.h"

namespace {
Machine& machine_of(void* user) { return *static_cast<Machine*>(user); }
}  // namespace

void install_memory_services(Machine& machine) {
    HostServices& services = machine.services;
    // The slots cast this pointer without checking it, and the Machine must stay at this address
    // while they are in use.
    services.user = &machine;
    services.frame_out = host_frame_out;
    services.read_buttons = host_read_buttons;
    services.eeprom_read = host_eeprom_read;
    services.eeprom_write = host_eeprom_write;
    services.read_motion = host_read_motion;
}

void host_frame_out(void* user, const u8* frame) { std::memcpy(machine_of(user).frame, frame, FRAME_SIZE); }

u8 host_read_buttons(void* user) { return machine_of(user).buttons; }

void host_eeprom_read(void* user, u16 address, u8* destination, u16 count) {
    const Machine& machine = machine_of(user);
    // The cast wraps the address at 16 bits: a read of 2 bytes at 0xFFFF takes the last byte, then
    // byte 0. Writes wrap the same way.
    for (u16 i = 0; i < count; ++i) destination[i] = machine.eeprom[static_cast<u16>(address + i)];
}

void host_eeprom_write(void* user, u16 address, const u8* source, u16 count) {
    Machine& machine = machine_of(user);
    for (u16 i = 0; i < count; ++i) machine.eeprom[static_cast<u16>(address + i)] = source[i];
}

void host_read_motion(void* user, i8* x, i8* y, i8* z) {
    const Machine& machine = machine_of(user);
    // The sample is made from the mode and the device's time, not from a wall clock.
    MotionSample sample = synthesised_motion(machine.motion_mode, machine.now);
    *x = sample.x;
    *y = sample.y;
    *z = sample.z;
}
