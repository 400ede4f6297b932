/*
 * Closes a connection in a fixed order: the sound stops, the action named by ir_pending runs and
 * chooses a screen, and only then does main_mode return to walking and the scheduler's events
 * resume. The commands leave their code in ir_pending beforehand. A code that names no action,
 * such as IR_NOTHING_PENDING, falls through to ir_result, where 0 leads home and any other value
 * to the error screen. The resets, the walk end and the self-test set-up change RAM state and
 * EEPROM records before their screen appears.
 */
#include "firmware/infrared/connection_end.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/graphics/display_startup.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/infrared/walker_exchange.h"
#include "firmware/journal/walk_data.h"
#include "firmware/journal/walk_records.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/bookkeeping.h"
#include "firmware/timing/melody_player.h"
#include "firmware/timing/step_detection.h"

namespace {

constexpr u16 EVENT_SECONDS_FULL = 3600;
constexpr u16 COMPANION_RECORD_LAST = walk_data::companion_record + 15;
constexpr u8 IDENTITY_COMPANION_BITS = 0x06;  // byte 91: a companion walks (bit 1), bit 2
constexpr u8 SELF_TEST_SOUND_LEVEL = 2;
constexpr u8 SELF_TEST_CONTRAST_STEP = 4;

// Gift kinds shown by comm_gift for the pending gift codes 0xB8, 0xBA, … 0xC6.
constexpr u8 GIFT_KINDS[8] = {4, 5, 6, 7, 3, 0, 2, 1};

// Both ends are included, so first equal to last clears one byte. The counter is 32 bits wide
// because a u16 could never pass a last address of 0xFFFF and the loop would not end.
void clear_eeprom(Machine& machine, u16 first, u16 last) {
    clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER);
    for (u32 address = first; address <= last; ++address) eeprom_write_byte(machine, static_cast<u16>(address), 0);
}

void sound_off(Machine& machine) {
    machine.sound_output &= static_cast<u8>(~0x80);
    machine.sound_enabled = 0;
    silence_tone(machine);
}

void send_contrast(Machine& machine, u8 step) {
    lcd_command(machine.lcd, 0x81);
    lcd_command(machine.lcd, static_cast<u8>(step + ram_read(machine, ram::contrast_base)));
}

// After a reset: the sound level and contrast of settings_byte take effect.
void apply_settings(Machine& machine) {
    // Bits 1–2 hold the sound level and bits 3–6 the contrast step: 0x2C gives level 2 and step 5.
    u8 settings = ram_read(machine, ram::settings_byte);
    device_write(machine, ram::sound_level, static_cast<u8>((settings >> 1) & 3));
    send_contrast(machine, static_cast<u8>((settings >> 3) & 0x0F));
}

// The settings are applied after reset_walker, so the panel and the sound level follow whatever
// settings_byte holds once the reset is done.
void reset_and_go_home(Machine& machine, bool clear_holdings, bool full) {
    write_be16(machine, ram::event_seconds, EVENT_SECONDS_FULL);
    reset_walker(machine, clear_holdings, full);
    apply_settings(machine);
    go_home(machine);
}

void show(Machine& machine, u8 state, u8 sub) {
    set_screen_state(machine, state);
    device_write(machine, ram::screen_sub, sub);
    device_write(machine, ram::screen_step, 0);
}

void end_walk(Machine& machine) {
    clear_ram_bits(machine, ram::activity_flags, ACTIVITY_COMPANION_WALKS);
    // special_gift sets this bit for its fourth gift; ending the walk takes it back.
    clear_ram_bits(machine, ram::settings_byte, 0x01);
    device_write(machine, ram::journal_next, 0);
    write_be16(machine, ram::watts, 0);
    // Saved after the RAM changes above, so whatever the block takes from them is the new state.
    save_status_block(machine);

    constexpr u16 identity = ram::peer_record;  // the identity record is read over it here
    // The record is read whole, changed in a few bytes and written back, so its other fields
    // survive the end of the walk.
    read_redundant_record(machine, IDENTITY_RECORD, identity);
    for (u16 i = 4; i < 8; ++i) device_write(machine, static_cast<u16>(identity + i), 0);
    for (u16 i = 10; i < 12; ++i) device_write(machine, static_cast<u16>(identity + i), 0);
    clear_ram_bits(machine, identity + 91, IDENTITY_COMPANION_BITS);
    write_redundant_record(machine, IDENTITY_RECORD, identity);

    clear_eeprom(machine, walk_data::caught_slots, walk_data::walk_slots_last);
    // Each pass clears a single byte, one entry length further on: the kind byte of entry k. The
    // rest of the entry is not touched by this loop.
    for (u16 k = 0; k < walk_data::journal_kind_byte_count; ++k)
        clear_eeprom(machine, static_cast<u16>(walk_data::journal_kind_bytes + walk_data::journal_entry_length * k),
                     static_cast<u16>(walk_data::journal_kind_bytes + walk_data::journal_entry_length * k));
    clear_eeprom(machine, walk_data::event_flags, walk_data::special_holdings_last);
    clear_eeprom(machine, walk_data::partner_history, walk_data::partner_history_last);
    clear_eeprom(machine, walk_data::route_block, COMPANION_RECORD_LAST);
}

void prepare_self_test(Machine& machine) {
    init_display(machine);
    device_write(machine, ram::screen_sub, 0);
    device_write(machine, ram::screen_vars + 0, 0);
    device_write(machine, ram::screen_vars + 4, 0x00);
    device_write(machine, ram::screen_vars + 5, 0x01);
    u8 settings = ram_read(machine, ram::settings_byte);
    // Only the two sound bits change, so 0x2B becomes 0x2D. The contrast bits stay as they were,
    // although the panel is sent the self-test step below.
    device_write(machine, ram::settings_byte, static_cast<u8>((settings & ~0x06) | (SELF_TEST_SOUND_LEVEL << 1)));
    device_write(machine, ram::sound_level, SELF_TEST_SOUND_LEVEL);
    send_contrast(machine, SELF_TEST_CONTRAST_STEP);
    set_screen_state(machine, screen::self_test);  // screen_step keeps the set-up's result
}

// Accepts the even codes from 0xB8 to 0xC6, which gift_flag and special_gift leave pending. These
// give exactly the indexes 0 to 7 into GIFT_KINDS, so a wider range here needs a longer table.
bool is_gift(u8 pending) { return pending >= ir::cmd::gift_flag_first && pending <= ir::cmd::special_gift_last && (pending & 1) == 0; }

void perform_pending_action(Machine& machine) {
    namespace c = ir::cmd;
    u8 pending = ram_read(machine, ram::ir_pending);
    switch (pending) {
    case c::exchange_done: exchange_result(machine); return;
    case c::full_reset: reset_and_go_home(machine, false, true); return;
    case c::partial_reset: reset_and_go_home(machine, false, false); return;
    case c::factory_full_reset:
        // The display is set up first because the reset then sends it the contrast.
        init_display(machine);
        reset_and_go_home(machine, true, true);
        return;
    case c::start_walk:
        // Only this walk start zeroes hour_count; the variant below keeps it and clears the event
        // flags and special holdings instead.
        write_be32(machine, ram::hour_count, 0);
        walk_start(machine);
        show(machine, screen::comm_arrival, 0);
        return;
    case c::start_walk_clearing_specials:
        walk_start(machine);
        clear_eeprom(machine, walk_data::event_flags, walk_data::special_holdings_last);
        show(machine, screen::comm_arrival, 0);
        return;
    case c::end_walk:
        end_walk(machine);
        show(machine, screen::comm_departure, 5);
        return;
    case c::clear_walk:
        // Much less than end_walk: the companion flag, the identity record and the journal stay.
        write_be16(machine, ram::watts, 0);
        save_status_block(machine);
        clear_eeprom(machine, walk_data::caught_slots, walk_data::walk_slots_last);
        show(machine, screen::comm_departure, 6);
        return;
    case c::factory_setup: prepare_self_test(machine); return;
    case c::motion_limits:
        start_motion_test(machine);
        set_screen_state(machine, screen::motion_test);
        return;
    default: break;
    }
    if (is_gift(pending)) {
        show(machine, screen::comm_gift, 0);
        // Pending 0xBC gives index 2 and so kind 6; 0xC6 gives index 7 and kind 1.
        device_write(machine, comm_gift_ram::received_kind, GIFT_KINDS[(pending - c::gift_flag_first) / 2]);
    } else if (ram_read(machine, ram::ir_result) == 0) {
        go_home(machine);
    } else {
        set_screen_state(machine, screen::comm_error);
        device_write(machine, ram::screen_step, 0);
    }
}

void leave_connection(Machine& machine) {
    device_write(machine, ram::sample_index, 0);
    clear_step_state(machine);
    write_be16(machine, ram::previous_mode, read_be16(machine, ram::main_mode));
    // Leaving MODE_CONNECTION is what makes ir_connection_loop return at its next check.
    write_be16(machine, ram::main_mode, MODE_WALKING);
    machine.events_held = 0;
    device_write(machine, ram::shown_second, machine.clock_second);
    device_write(machine, ram::shown_minute, machine.clock_minute);
    device_write(machine, ram::shown_hour, machine.clock_hour);
}

}  // namespace

void end_connection(Machine& machine) {
    sound_off(machine);
    perform_pending_action(machine);
    leave_connection(machine);
}

// The result decides the screen only when ir_pending names no action. If the link falls silent
// after factory_setup has left its code, for example, the self-test still starts and no error is
// shown.
void end_connection_with(Machine& machine, u8 result) {
    device_write(machine, ram::ir_result, result);
    end_connection(machine);
}
