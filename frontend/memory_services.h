// The slots of HostServices that every front end fills the same way, from the Machine's own
// host attachments: the frame store, the buttons, the in-memory EEPROM image and the
// synthesised motion. `user` is the Machine.
#pragma once

#include "device/machine.h"

// Fills user and slots frame_out, read_buttons, eeprom_read, eeprom_write and read_motion.
void install_memory_services(Machine& machine);

void host_frame_out(void* user, const u8* frame);
u8 host_read_buttons(void* user);
void host_eeprom_read(void* user, u16 address, u8* destination, u16 count);
void host_eeprom_write(void* user, u16 address, const u8* source, u16 count);
void host_read_motion(void* user, i8* x, i8* y, i8* z);
