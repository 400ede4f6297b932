/*
 * Compares the old mode with the new before storing it, since the start of movement shows only in
 * that change.
 */
#include "frontend/motion_mode.h"

void change_motion_mode(Machine& machine, i32 mode) {
    bool starts_moving = machine.motion_mode == MOTION_STILL && (mode == MOTION_WALKING || mode == MOTION_RUNNING);
    if (starts_moving && machine.sampling_enabled == 0) machine.wake_request = 1;
    machine.motion_mode = mode;
}
