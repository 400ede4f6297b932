// The device RAM map (0xF780–0xFF7F): every RAM variable the firmware uses, each address
// written as a number once; a second name for the same bytes is built from the first. Values
// are big-endian; widths as noted. Add a variable here, under its subsystem, when a new screen
// or routine starts using it.
#pragma once

#include "device/machine.h"

namespace ram {

// status_block (0xF780–0xF797): saved to EEPROM 0x0156 / 0x0256 by the status save.
constexpr u16 status_block = 0xF780;
constexpr u16 status_block_length = 24;
constexpr u16 lifetime_steps = 0xF780;       // u32, held at 9,999,999
constexpr u16 hour_count = 0xF784;           // u32, up to 9,999,999
constexpr u16 clock_seconds = 0xF788;        // u32
constexpr u16 day_count = 0xF78C;            // u16, up to 9999
constexpr u16 watts = 0xF78E;                // u16, held at 9999
constexpr u16 minute_count = 0xF790;         // u16, stays at 0xFFFF
constexpr u16 watt_step_remainder = 0xF792;  // u8, 0–19
constexpr u16 journal_next = 0xF793;         // u8, 0–22: event journal entry written next
constexpr u16 settings_byte = 0xF797;        // bit 0 route variant, bits 1–2 sound, bits 3–6 contrast, bit 7

// Buttons (firmware bits: 0x02 centre, 0x04 left, 0x08 right).
constexpr u16 buttons_down = 0xF798;
constexpr u16 buttons_previous = 0xF799;
constexpr u16 buttons_pressed = 0xF79A;
constexpr u16 centre_hold_count = 0xF79B;

// Counters and clock copies.
constexpr u16 today_steps = 0xF79C;         // u32, held at 99,999
constexpr u16 event_steps = 0xF7A0;         // u16, held at 9999
constexpr u16 event_seconds = 0xF7A2;       // u16, held at 3600
constexpr u16 shown_second = 0xF7A4;        // BCD
constexpr u16 shown_minute = 0xF7A5;        // BCD
constexpr u16 shown_hour = 0xF7A6;          // BCD
constexpr u16 clock_change_flags = 0xF7A7;  // bit 0 minute, bit 1 hour, bit 2 day
constexpr u16 day_start_hour = 0xF7A8;      // BCD
constexpr u16 contrast_base = 0xF7A9;
constexpr u16 menu_cursor = 0xF7AA;
constexpr u16 ui_call_count = 0xF7AB;
constexpr u16 frame_count = 0xF7AC;
constexpr u16 ir_result = 0xF7AD;
constexpr u16 sample_index = 0xF7AE;  // 0–63
constexpr u16 display_timeout = 0xF7AF;
constexpr u16 awake_timeout = 0xF7B0;
constexpr u16 screen_state = 0xF7B1;
constexpr u16 window_steps = 0xF7B2;
constexpr u16 window_steps_counted = 0xF7B3;
constexpr u16 step_pacer = 0xF7B4;
constexpr u16 system_flags = 0xF7B5;
constexpr u16 activity_flags = 0xF7B6;  // bits 3–4 power_state
constexpr u16 ir_last_rx = 0xF7B8;      // u16
constexpr u16 ir_rx_count = 0xF7BA;
constexpr u16 centre_wake_armed = 0xF7BB;
constexpr u16 transfer_end = 0xF7BE;  // u16: RAM address just past the latest EEPROM transfer
constexpr u16 random_state = 0xF7C0;  // u32
constexpr u16 sound_ptr = 0xF7C4;     // u16, 0 = no sound
constexpr u16 sound_level = 0xF7C6;
constexpr u16 note_periods = 0xF7C8;  // u16
constexpr u16 gap_periods = 0xF7CA;   // u16
constexpr u16 tempo = 0xF7CC;

// Screens. screen_sub, screen_step and the sixteen screen_vars mean what the screen on view
// (screen_state) makes of them; the per-screen names are below the namespace.
constexpr u16 screen_sub = 0xF7CE;
constexpr u16 screen_step = 0xF7CF;
constexpr u16 screen_vars = 0xF7D0;  // 0xF7D0–0xF7DF
constexpr u16 main_mode = 0xF7E0;      // u16
constexpr u16 previous_mode = 0xF7E2;  // u16
constexpr u16 draw_bank = 0xF7E4;

// ---- 0xF7E6–0xFC0F: work areas shared by time ----
// The same bytes serve different work at different times; the walker never does two of
// these at once:
//  - step analysis: the walking pass gathers 64 samples, then analyses them in one pass;
//    its state bytes 0xF8E6–0xF8EF are kept between analyses;
//  - a sound: while one plays the tick runs its sound loop, which takes no samples (the
//    sample count starts again when the sound ends), so the sound buffer lies over them;
//  - a connection: the tick runs only the connection loop; the step state is cleared when
//    it ends;
//  - screens and record keeping: EEPROM data loaded to draw or to edit, in a redraw or a
//    button pass, between two analyses.

// Step analysis.
constexpr u16 spectrum = 0xF7E6;     // 32 × u16, the window's magnitudes
constexpr u16 samples_x = 0xF826;    // 64 × i8 each axis
constexpr u16 samples_y = 0xF866;
constexpr u16 samples_z = 0xF8A6;
constexpr u16 step_state = 0xF8E6;   // 10 bytes kept between analyses:
constexpr u16 step_state_length = 10;
constexpr u16 steps_found_marker = step_state;  // 2 bytes, cleared when a window yields steps
constexpr u16 step_fraction = 0xF8E8;  // 9 bits: bit 8 in 0xF8E8, bits 0–7 in 0xF8E9
constexpr u16 no_steps_marker = 0xF8EA;  // 4 bytes, cleared when a window yields none
constexpr u16 rejected_marker = 0xF8EE;  // cleared when a window is rejected
constexpr u16 strict_peak = 0xF8EF;
constexpr u16 fft_real = 0xF8F0;     // 64 × i16
constexpr u16 fft_imag = 0xF970;     // 64 × i16
constexpr u16 step_work_end = 0xF9F0;

// A sound playing.
constexpr u16 sound_buffer = samples_x;  // up to 192 bytes, the sound being played

// A connection.
constexpr u16 peer_record = spectrum;    // the record a peer sent
constexpr u16 identity_copy = 0xF84E;     // 104 bytes: the identity record as the commands read it
constexpr u16 identity_event_flags = 0xF886;  // its bytes 56–71: 128 received-event flags
constexpr u16 ir_random = 0xF8B6;  // 4 bytes
constexpr u16 ir_conn_id = 0xF8BA;  // 4 bytes
constexpr u16 ir_link_state = 0xF8BE;
constexpr u16 ir_timeouts = 0xF8BF;
constexpr u16 ir_cleared_at_start = 0xF8C1;
constexpr u16 ir_bad_packets = 0xF8C2;
constexpr u16 ir_heard = 0xF8C3;
constexpr u16 ir_pending = 0xF8C4;
constexpr u16 ir_transfer = 0xF8C5;  // 8 bytes
constexpr u16 ir_overflow_byte = 0xF8CD;  // the byte that arrived at a full packet buffer
constexpr u16 ir_packet = 0xF8CE;         // 136 bytes: header (8) and payload (0–128)
constexpr u16 ir_payload = 0xF8D6;
constexpr u16 ir_unpacked_page = 0xF956;  // 128 bytes: a compressed page expanded
// The walker reset (at a connection's end, or a cold boot) builds the identity record where
// the packet's payload was; that packet has been handled by then.
constexpr u16 reset_identity_image = ir_payload;  // 104 bytes

// Screens and record keeping.
constexpr u16 image_scratch = fft_real;  // EEPROM data loaded to draw, to edit or to journal
constexpr u16 compose_canvas = 0xFA30;    // small images merged before drawing, 16 columns wide
constexpr u16 ball_picture = 0xFBF0;      // the encounter's thrown ball, 8×8
constexpr u16 ball_mask = 0xFC08;         // and its mask, a byte a column

// ---- 0xFF70–0xFF73: one record at a time ----
// The hourly check (while awake, display off), the inventory scan (a menu choice) and the
// cold boot's look at the commit marker each fill these bytes and are done with them at once.
constexpr u16 hourly_record = 0xFF70;            // two-byte record checked every hour
constexpr u16 inventory_masks = hourly_record;   // 0xFF70 holdings grid, 0xFF72 received-items grid
constexpr u16 commit_marker = hourly_record;

}  // namespace ram

// ---- screen_sub, screen_step and screen_vars as each screen uses them ----
// Live while that screen is on view; go_home and every screen's set-up write their own.

namespace home_ram {
constexpr u16 event_kind = ram::screen_sub;           // kind of the pending home-screen event
constexpr u16 event_calls_left = ram::screen_step;    // ui_input calls it stays up
constexpr u16 companion_x = ram::screen_vars + 0;     // 32 at rest
constexpr u16 companion_walk = ram::screen_vars + 1;  // walk flags, bits 0–2
}  // namespace home_ram

namespace item_search_ram {
constexpr u16 found_index = ram::screen_sub;  // 0–9 route item, 10 the special gift
constexpr u16 phase = ram::screen_step;       // one of ItemSearchPhase
constexpr u16 reveal_countdown = ram::screen_vars + 0;  // redraws left before the pick is judged
constexpr u16 cursor = ram::screen_vars + 1;            // spot 0–5
constexpr u16 tries_left = ram::screen_vars + 2;        // 2 at the start
constexpr u16 hidden_spot = ram::screen_vars + 3;       // 0–5
constexpr u16 marked_spot = ram::screen_vars + 4;       // spot of the first miss, 0xFF while there is none
constexpr u16 watts_won = ram::screen_vars + 5;         // variant route only, else 0
constexpr u16 free_slot = ram::screen_vars + 6;         // first free found-item slot, 3 when all are in use
constexpr u16 found_id = ram::screen_vars + 8;          // u16: id of the found item
}  // namespace item_search_ram

namespace encounter_search_ram {
constexpr u16 creature = ram::screen_sub;  // 1–3 route creature + 1, 4 the special creature
constexpr u16 phase = ram::screen_step;    // one of EncounterSearchPhase
constexpr u16 cursor = ram::screen_vars + 0;         // patch 0–3
constexpr u16 stage = ram::screen_vars + 1;          // from 0
constexpr u16 stages = ram::screen_vars + 2;         // 1–4
constexpr u16 shaking_patch = ram::screen_vars + 3;  // 0–3
constexpr u16 shake_delay = ram::screen_vars + 4;    // ui_input calls before the shake shows
constexpr u16 time_left = ram::screen_vars + 5;      // ui_input calls; while closing in, the animation's frame
constexpr u16 hit_countdown = ram::screen_vars + 6;  // ui_input calls the hit stays on screen
}  // namespace encounter_search_ram

namespace encounter_ram {
constexpr u16 creature = ram::screen_sub;  // 1–3 route creature + 1, 4 the special creature
constexpr u16 phase = ram::screen_step;    // one of EncounterPhase
constexpr u16 companion_hp = ram::screen_vars + 0;  // 4 at the start
constexpr u16 creature_hp = ram::screen_vars + 1;   // 4 at the start; also the catch level of roll_catch
constexpr u16 frame = ram::screen_vars + 2;         // frame of the phase, advanced by the screen up to `length`
constexpr u16 length = ram::screen_vars + 3;        // frames of the phase's animation
constexpr u16 companion_x = ram::screen_vars + 4;   // 0x38 at rest
constexpr u16 creature_x = ram::screen_vars + 5;    // 0x08 at rest
constexpr u16 watts_lost = ram::screen_vars + 6;    // u16
constexpr u16 battle = ram::screen_vars + 8;        // bit 0 creature's hit points shown, bits 1–2 action,
                                                    // bits 3–4 creature's move, bits 5–7 creature's mood
constexpr u16 catch_successes = ram::screen_vars + 9;  // successful catch rolls
}  // namespace encounter_ram

namespace inventory_ram {
constexpr u16 cursor = ram::screen_sub;                // 0–9, over the grid on view
constexpr u16 holdings_mask = ram::screen_vars + 0;    // u16, as the inventory scan built it
constexpr u16 received_mask = ram::screen_vars + 2;    // u16
}  // namespace inventory_ram

namespace slot_replace_ram {
constexpr u16 find = ram::screen_sub;          // route item 0–9, or route creature + 1
constexpr u16 cursor = ram::screen_step;       // slot 0–2
constexpr u16 storing = ram::screen_vars + 0;  // 0 a creature, 1 an item
}  // namespace slot_replace_ram

namespace event_message_ram {
constexpr u16 event_kind = ram::screen_sub;          // the home-screen event shown, 1–7
constexpr u16 shown_value = ram::screen_step;        // the item found or the watts won
constexpr u16 line_offset = ram::screen_vars + 0;    // added to the second line where a record asks
constexpr u16 script_record = ram::screen_vars + 2;  // u16: device address of the current record
}  // namespace event_message_ram

namespace comm_gift_ram {
constexpr u16 received_kind = ram::screen_vars + 0;  // 0–7, set by the connection's end
}  // namespace comm_gift_ram

// peer_visit (13), set by the end of a walker-to-walker exchange.
namespace peer_visit_ram {
constexpr u16 flags = ram::screen_sub;  // bit 0: this walker answered (the role of the exchange);
                                        // bit 1: the visitor's pictures already face right
constexpr u8 RESPONDER = 0x01;
constexpr u8 VISITOR_AS_STORED = 0x02;
constexpr u16 step_redraws = ram::screen_vars + 0;
constexpr u16 present_tier = ram::screen_vars + 1;   // its message line: 44 the longest walks … 48
constexpr u16 present_item = ram::screen_vars + 2;   // route item 0–9 given
constexpr u16 present_watts = ram::screen_vars + 3;  // watts given instead, 0 when an item was
}  // namespace peer_visit_ram

// self_test (22); screen_sub is the step 0–18.
namespace self_test_ram {
constexpr u16 step = ram::screen_sub;
constexpr u16 first_check_passed = ram::screen_step;  // set by the factory set-up
constexpr u16 step_redraws = ram::screen_vars + 0;    // counted up to 4
constexpr u16 clock_before = ram::screen_vars + 1;    // BCD seconds as the EEPROM check began
constexpr u16 clock_after = ram::screen_vars + 2;     // … and as its step ended
constexpr u16 check_passed = ram::screen_vars + 3;    // 1 pass, 0 fail
constexpr u16 hourly_copy = ram::screen_vars + 4;     // the two bytes of the hourly record
constexpr u16 eeprom_checked = ram::screen_vars + 6;  // 1 once the EEPROM check has run in step 11
constexpr u16 check_ended_at = ram::screen_vars + 7;  // u32: device time (ticks, low 32 bits) as the EEPROM check ended
}  // namespace self_test_ram

// The motion test (screen states 23 and 24): counts and sums of the windows analysed, and
// the limits read from the EEPROM when it starts.
namespace motion_test_ram {
constexpr u16 step_windows = ram::screen_vars + 0;
constexpr u16 still_windows = ram::screen_vars + 1;
constexpr u16 sum_x = ram::screen_vars + 2;  // u16 each: x, y, z
constexpr u16 step_windows_required = ram::screen_vars + 8;
constexpr u16 still_windows_required = ram::screen_vars + 9;
constexpr u16 lowest_sum = ram::screen_vars + 10;         // u16
constexpr u16 highest_sum = ram::screen_vars + 12;        // u16
constexpr u16 highest_still_sum = ram::screen_vars + 14;  // u16
}  // namespace motion_test_ram

// system_flags bits
constexpr u8 SYSTEM_REDRAW_DUE = 0x01;
constexpr u8 SYSTEM_LOW_LEVEL = 0x02;
constexpr u8 SYSTEM_HOURLY_CHECK_DUE = 0x04;
constexpr u8 SYSTEM_WAKE_PRESS_PENDING = 0x08;
constexpr u8 SYSTEM_BOOKKEEPING_SUSPENDED = 0x20;
constexpr u8 SYSTEM_CONNECT_REQUESTED = 0x20;  // the same bit: on an unregistered home it starts a connection
constexpr u8 SYSTEM_EEPROM_TRANSFER = 0x40;  // cleared by every EEPROM routine
constexpr u8 SYSTEM_WINDOW_HAD_STEPS = 0x80;

// activity_flags bits
constexpr u8 ACTIVITY_WALK_EVENT_DUE = 0x01;
constexpr u8 ACTIVITY_REGISTERED = 0x02;
constexpr u8 ACTIVITY_COMPANION_WALKS = 0x04;
constexpr u8 ACTIVITY_POWER_STATE_MASK = 0x18;
constexpr u8 ACTIVITY_POWER_STATE_LOW_BIT = 0x08;

// main_mode values: which main loop runs
constexpr u16 MODE_WALKING = 0x7882;
constexpr u16 MODE_SOUND = 0x7998;
constexpr u16 MODE_CONNECTION = 0x08D6;
