#include "firmware/timing/firmware_tick.h"

#include "device/lcd_controller.h"

// Until the scheduler and the passes land, a tick only composes and hands out the frame.
void firmware_tick(Machine& machine, u32) {
    u8 frame[FRAME_SIZE];
    compose_frame(machine.lcd, frame);
    if (machine.host != nullptr && machine.host->frame_out != nullptr) machine.host->frame_out(machine.host->user, frame);
}
