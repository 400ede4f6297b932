#include "firmware/firmware_tick.h"

#include "device/address_access.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/infrared/connection_loop.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/bookkeeping.h"
#include "firmware/timing/button_sampling.h"
#include "firmware/timing/melody_player.h"
#include "firmware/timing/power_states.h"
#include "firmware/timing/step_detection.h"
#include "firmware/timing/time_base.h"
#include "firmware/timing/walk_events.h"
#include "firmware/ui/ui_input.h"
#include "firmware/ui/ui_render.h"

namespace {

constexpr u8 LAST_SAMPLE_SLOT = 63;

void redraw_screen(Machine& machine) {
    for (u8 page = 0; page < 8; ++page) clear_bank_page(machine, page);
    ui_render(machine);
    flip_display_bank(machine);
    device_write(machine, ram::frame_count, static_cast<u8>(ram_read(machine, ram::frame_count) + 1));
}

// A due quarter-second redraw happens only with the display on; the request is consumed
// either way.
void consume_redraw_request(Machine& machine) {
    if (power_state(machine) == POWER_DISPLAY_ON) redraw_screen(machine);
    clear_ram_bits(machine, ram::system_flags, SYSTEM_REDRAW_DUE);
}

void switch_main_mode(Machine& machine, u16 mode) {
    write_be16(machine, ram::previous_mode, read_be16(machine, ram::main_mode));
    write_be16(machine, ram::main_mode, mode);
}

void store_motion_sample(Machine& machine) {
    i8 x = 0, y = 0, z = 64;
    if (machine.host != nullptr && machine.host->read_motion != nullptr) machine.host->read_motion(machine.host->user, &x, &y, &z);
    u8 index = ram_read(machine, ram::sample_index);
    device_write(machine, static_cast<u16>(ram::samples_x + index), static_cast<u8>(x));
    device_write(machine, static_cast<u16>(ram::samples_y + index), static_cast<u8>(y));
    device_write(machine, static_cast<u16>(ram::samples_z + index), static_cast<u8>(z));
}

void enter_sound_loop(Machine& machine) {
    switch_main_mode(machine, MODE_SOUND);
    machine.sound_enabled = 1;
    machine.sound_output = SOUND_OUTPUT_OFF;
    machine.sound_running = 1;
    machine.sound_last_event = machine.now;
    silence_tone(machine);
}

// The work of an awake pass that neither analyses a window nor redraws: bookkeeping and
// the timeouts of the power states.
void run_awake_housekeeping(Machine& machine) {
    run_bookkeeping(machine);
    u8 state = power_state(machine);
    if (state == POWER_DISPLAY_ON) {
        if (ram_read(machine, ram::display_timeout) == 0) switch_display_off(machine);
    } else if (state == POWER_AWAKE) {
        if (ram_bit(machine, ram::system_flags, SYSTEM_HOURLY_CHECK_DUE)) run_hourly_check(machine);
        if (ram_read(machine, ram::awake_timeout) == 0) fall_asleep(machine);
    }
}

void run_main_work(Machine& machine) {
    if (ram_bit(machine, ram::activity_flags, ACTIVITY_REGISTERED) && ram_read(machine, ram::sample_index) == LAST_SAMPLE_SLOT)
        analyse_step_window(machine);
    else if (ram_bit(machine, ram::system_flags, SYSTEM_REDRAW_DUE))
        consume_redraw_request(machine);
    else
        run_awake_housekeeping(machine);
    run_step_pacer(machine);
    if (read_be16(machine, ram::sound_ptr) != 0) enter_sound_loop(machine);
}

void walking_pass(Machine& machine) {
    store_motion_sample(machine);
    if (screen_state(machine) == screen::motion_test) add_motion_test_sums(machine);
    sample_buttons(machine);

    switch (power_state(machine)) {
        case POWER_DISPLAY_ON:
            if (ram_bit(machine, ram::activity_flags, ACTIVITY_WALK_EVENT_DUE) && screen_state(machine) == screen::home)
                walk_event_roll(machine);
            ui_input(machine);
            if (read_be16(machine, ram::main_mode) != MODE_CONNECTION) run_main_work(machine);
            break;
        case POWER_ASLEEP:
            run_bookkeeping(machine);
            test_motion_wake(machine);
            break;
        default:
            run_main_work(machine);
            break;
    }
    device_write(machine, ram::sample_index, static_cast<u8>((ram_read(machine, ram::sample_index) + 1) & 63));
}

void sound_pass(Machine& machine) {
    sample_buttons(machine);
    ui_input(machine);
    if (ram_bit(machine, ram::system_flags, SYSTEM_REDRAW_DUE)) consume_redraw_request(machine);
    if (read_be16(machine, ram::sound_ptr) == 0) {  // the sound has ended
        stop_sound_timer(machine);
        switch_main_mode(machine, MODE_WALKING);
        device_write(machine, ram::sample_index, 0);
    }
}

void read_host_buttons(Machine& machine) {
    u8 buttons = 0;
    if (machine.host != nullptr && machine.host->read_buttons != nullptr) buttons = machine.host->read_buttons(machine.host->user);
    if ((buttons & HOST_BUTTON_CENTRE) && !(machine.host_buttons & HOST_BUTTON_CENTRE)) machine.wake_request = 1;
    machine.host_buttons = buttons;
}

// An awake walker's quarter-second events request its redraws. Setting the clock (from a
// peer's record, in the middle of a connection) enables only the second, minute and hour
// events, so every turn of the loop puts the quarter back while the walker is awake.
void keep_quarter_events_while_awake(Machine& machine) {
    if (power_state(machine) != POWER_ASLEEP) machine.event_mask |= CLOCK_EVENT_QUARTER;
}

// The connection loop returns when its next wait lies beyond the target; time then runs on
// to the target without passes. It may also have ended the connection.
bool run_connection(Machine& machine, u64 target) {
    ir_connection_loop(machine, target);
    if (read_be16(machine, ram::main_mode) != MODE_CONNECTION) return true;
    while (advance_time(machine, target, false) != 0) {
    }
    return false;
}

// The frame depends on the controller alone, so it is composed and handed out again only
// after a command or data byte has changed something: most ticks change nothing (a redraw
// comes four times a second at most). A display that is off or in power save shows level 0
// everywhere; the walker spends most of its life that way, so that frame needs no composing.
void hand_out_frame(Machine& machine) {
    if (machine.host == nullptr || machine.host->frame_out == nullptr) return;
    if (machine.lcd.frame_delivered) return;
    machine.lcd.frame_delivered = 1;
    static constexpr u8 dark_frame[FRAME_SIZE] = {};
    if (machine.lcd.display_on == 0 || machine.lcd.power_save != 0) {
        machine.host->frame_out(machine.host->user, dark_frame);
        return;
    }
    u8 frame[FRAME_SIZE];
    compose_frame(machine.lcd, frame);
    machine.host->frame_out(machine.host->user, frame);
}

}  // namespace

void firmware_tick(Machine& machine, u32 elapsed_ms) {
    u64 target = machine.now + ms_to_ticks(elapsed_ms);
    read_host_buttons(machine);
    for (;;) {
        u16 mode = read_be16(machine, ram::main_mode);
        if (mode == MODE_CONNECTION) {
            if (!run_connection(machine, target)) break;
            continue;
        }
        keep_quarter_events_while_awake(machine);
        if (advance_time(machine, target, mode == MODE_WALKING) == 0) break;
        if (read_be16(machine, ram::main_mode) == MODE_SOUND)
            sound_pass(machine);
        else
            walking_pass(machine);
    }
    hand_out_frame(machine);
}
