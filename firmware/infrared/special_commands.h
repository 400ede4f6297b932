// The commands that bring something special: the offer of a special event, the gift flags,
// the special gifts, and the factory set-up. Each sends its own reply.
#pragma once

#include "device/machine.h"

// 0xA0–0xAE: takes the peer record and answers with this walker's event flags and the
// offered event; an event received before is refused (0x9E, result 6) and ends the connection.
void special_event_offer(Machine& machine, u8 cmd);
// 0xB8–0xBE: sets gift flag (cmd − 0xB8) / 2 in event_flags; pending cmd; ends.
void gift_flag(Machine& machine, u8 cmd);
// 0xC0–0xC6 and 0xD0–0xD6: special holdings flags and the offered event's flag; ends.
void special_gift(Machine& machine, u8 cmd);
// 0xF0: owner record, test limits and (by the mode byte) the display script; pending 0xF0
// or 0xE0 (a full reset after the script).
void factory_setup(Machine& machine);
