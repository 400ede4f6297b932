/*
 * Runs the self-test as a numbered sequence whose step lives in RAM: input decides when to move
 * on, rendering draws the current step and counts its redraws. That count is a minimum display
 * time for many steps, so input alone cannot carry the test through. Steps that run a check store
 * the result, and a following step shows an error text and holds there if it failed. The last step
 * leads to the motion test, whose screens just display values and text kept elsewhere.
 */
#include "firmware/ui/factory_test_screens.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/timing/bookkeeping.h"
#include "firmware/timing/step_detection.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_state.h"

namespace {

constexpr u16 STEP_BEEP = 0xBFA2;     // ROM window: the beep as a step advances
constexpr u16 FAILURE_TEXT = 0xBF93;  // ROM window: the failed motion test's text, 0-terminated
constexpr u8 TEXT_COLUMN = 32;
constexpr u8 DISPLAY_NORMAL = 0xA6;
constexpr u8 DISPLAY_REVERSED = 0xA7;

// Redraws since the step was entered. It climbs from 0 to 4 and stays there; go_to_step clears it.
constexpr u16 REDRAWS = self_test_ram::step_redraws;
constexpr u16 CLOCK_BEFORE = self_test_ram::clock_before;
constexpr u16 CLOCK_AFTER = self_test_ram::clock_after;
// Reused by several checks, so it holds just the latest result and has to be judged before the
// next check overwrites it.
constexpr u16 CHECK_PASSED = self_test_ram::check_passed;
constexpr u16 HOURLY_COPY = self_test_ram::hourly_copy;
constexpr u16 EEPROM_CHECK_DONE = self_test_ram::eeprom_checked;
constexpr u16 CHECK_ENDED_AT = self_test_ram::check_ended_at;

// The EEPROM check's traffic keeps a device busy for a few seconds; the step waits that long
// in device time (a time source apart from the clock, and apart from how often input is
// read: some 1,400 times a second while a beep plays) before it reads the clock again, so
// that the clock check sees whether the clock runs.
constexpr u32 EEPROM_CHECK_TICKS = 5 * 32768 / 2;  // 2.5 s

// motion_test variables, kept up to date by the step analysis.
constexpr u16 STEP_WINDOWS = motion_test_ram::step_windows;
constexpr u16 STILL_WINDOWS = motion_test_ram::still_windows;
constexpr u16 STEP_WINDOWS_REQUIRED = motion_test_ram::step_windows_required;
constexpr u16 STILL_WINDOWS_REQUIRED = motion_test_ram::still_windows_required;
constexpr u16 LOWEST_SUM = motion_test_ram::lowest_sum;
constexpr u16 HIGHEST_SUM = motion_test_ram::highest_sum;
constexpr u16 HIGHEST_STILL_SUM = motion_test_ram::highest_still_sum;

// Starting here keeps the pattern off the two hourly record copies at 0x0080 and 0x0180, which
// step 13 reads afterwards.
constexpr u16 CHECK_FIRST_PAGE = 0x0300;
constexpr u16 PAGE_LENGTH = 256;
constexpr u16 CHECK_PAGES = (0x10000 - CHECK_FIRST_PAGE) / PAGE_LENGTH;  // 253
// Pictures are composed in this same RAM, so nothing loaded there survives the EEPROM check.
constexpr u16 CHECK_BUFFER = ram::image_scratch;

constexpr u8 BLINK_COLUMNS[3] = {6, 45, 85};  // "V" above the left, centre and right buttons
constexpr u8 BLINK_PAGE = 7;
constexpr u8 LAST_STEP = 18;

// ---- shared ----

void keep_awake(Machine& machine) {
    device_write(machine, ram::display_timeout, 60);
    device_write(machine, ram::awake_timeout, 30);
}

// Both period counts are cleared along with the new pointer so that no values of an earlier sound
// carry over into the beep.
void start_step_beep(Machine& machine) {
    write_be16(machine, ram::sound_ptr, STEP_BEEP);
    write_be16(machine, ram::note_periods, 0);
    write_be16(machine, ram::gap_periods, 0);
}

// The position is set once, before the first character; the rest rely on each drawn character
// moving it on.
void draw_text(Machine& machine, u8 column, u8 page, const char* text) {
    select_bank_position(machine, column, page);
    for (const char* c = text; *c != 0; ++c) draw_hex_char(machine, static_cast<u8>(*c));
}

// Takes 0 to 15. 9 gives 57, '9', and 10 gives 55 + 10 = 65, 'A'.
u8 hex_char(u8 nibble) { return static_cast<u8>(nibble < 10 ? 48 + nibble : 55 + nibble); }

void draw_hex_byte(Machine& machine, u8 value) {
    draw_hex_char(machine, hex_char(value >> 4));
    draw_hex_char(machine, hex_char(value & 0x0F));
}

void draw_hex_word(Machine& machine, u8 column, u8 page, u16 address) {
    select_bank_position(machine, column, page);
    draw_hex_byte(machine, ram_read(machine, address));
    draw_hex_byte(machine, ram_read(machine, static_cast<u16>(address + 1)));
}

// A single digit as the character 48 + value (values above 9 give whatever the font has there).
void draw_digit_char(Machine& machine, u8 column, u8 page, u16 address) {
    select_bank_position(machine, column, page);
    draw_hex_char(machine, static_cast<u8>(48 + ram_read(machine, address)));
}

// ---- self_test steps ----

u8 step(const Machine& machine) { return ram_read(machine, self_test_ram::step); }

// The redraw count restarts with the step; a count left at 4 would let the new step pass before it
// had been shown.
void go_to_step(Machine& machine, u8 next, bool beep) {
    device_write(machine, self_test_ram::step, next);
    device_write(machine, REDRAWS, 0);
    if (beep) start_step_beep(machine);
}
void advance(Machine& machine, bool beep) { go_to_step(machine, static_cast<u8>(step(machine) + 1), beep); }

u8 clock_seconds_bcd(const Machine& machine) { return machine.clock_second; }

// Works over many input calls. The first runs the whole check and notes when it ended; later ones
// return until the wait is over, then take the second clock reading and move on. Step 10 has to
// clear EEPROM_CHECK_DONE beforehand, or the check would be skipped.
void run_eeprom_check_step(Machine& machine) {
    if (ram_read(machine, EEPROM_CHECK_DONE) == 0) {
        // Read before the check starts, so the compared span covers the check as well as the wait.
        device_write(machine, CLOCK_BEFORE, clock_seconds_bcd(machine));
        device_write(machine, CHECK_PASSED, eeprom_pattern_check(machine) ? 1 : 0);
        reset_walker(machine, true, true);
        device_write(machine, EEPROM_CHECK_DONE, 1);
        write_be32(machine, CHECK_ENDED_AT, static_cast<u32>(machine.now));
        return;
    }
    // Both values are the low 32 bits of device time, so the unsigned difference survives a wrap:
    // from 0xFFFFF000 to 0x00013000 is 0x14000, or 81920 ticks, exactly the wait.
    if (static_cast<u32>(machine.now) - read_be32(machine, CHECK_ENDED_AT) < EEPROM_CHECK_TICKS) return;
    device_write(machine, CLOCK_AFTER, clock_seconds_bcd(machine));
    advance(machine, false);
}

// The hourly record (0x0080/0x0180) is sound when its bytes A, B are not both 0 and
// (B + A + (B >> 4)) & 0x0F equals A >> 4.
void run_hourly_record_step(Machine& machine) {
    read_redundant_record(machine, HOURLY_RECORD, HOURLY_COPY);
    u8 a = ram_read(machine, HOURLY_COPY);
    u8 b = ram_read(machine, HOURLY_COPY + 1);
    // A = 0x31 with B = 0x20 passes: 0x20 + 0x31 + 2 = 0x53, whose low digit 3 equals A >> 4. Two
    // zero bytes would satisfy the sum as well, which is why they are ruled out separately.
    bool sound = (a != 0 || b != 0) && ((b + a + (b >> 4)) & 0x0F) == (a >> 4);
    device_write(machine, CHECK_PASSED, sound ? 1 : 0);
    advance(machine, false);
}

// The result step left the display reversed, so it is set back to normal here; motion_test_render
// reverses it again to signal success.
void enter_motion_test(Machine& machine) {
    lcd_command(machine.lcd, DISPLAY_NORMAL);
    start_motion_test(machine);
    set_screen_state(machine, screen::motion_test);
    start_step_beep(machine);
}

// ---- self_test pictures ----

void fill_screen(Machine& machine, u8 high, u8 low) {
    // Each of the 96 columns in a page takes two bytes, one per bit plane, so the four high/low
    // pairs used by steps 1 to 4 cover the four shades.
    for (u8 page = 0; page < 8; ++page) {
        select_bank_position(machine, 0, page);
        for (int column = 0; column < 96; ++column) {
            lcd_data(machine.lcd, high);
            lcd_data(machine.lcd, low);
        }
    }
}

void draw_frame(Machine& machine) {
    for (u8 page = 0; page < 8; ++page) {
        select_bank_position(machine, 0, page);
        for (int column = 0; column < 96; ++column) {
            u8 byte = 0;
            // Bit 0 is the top row of a page and bit 7 the bottom one, so 0x01 in page 0 and 0x80
            // in page 7 draw the outermost rows. The same byte goes to both planes.
            if (column == 0 || column == 95) byte = 0xFF;
            else if (page == 0) byte = 0x01;
            else if (page == 7) byte = 0x80;
            lcd_data(machine.lcd, byte);
            lcd_data(machine.lcd, byte);
        }
    }
}

void draw_bands(Machine& machine) {
    constexpr u8 BANDS[4][2] = {{0x00, 0x00}, {0x00, 0xFF}, {0xFF, 0x00}, {0xFF, 0xFF}};
    for (u8 page = 0; page < 8; ++page) {
        select_bank_position(machine, 0, page);
        for (int column = 0; column < 96; ++column) {
            // Bands are 24 columns wide: column 50 falls in band 2, which sends 0xFF and then
            // 0x00.
            lcd_data(machine.lcd, BANDS[column / 24][0]);
            lcd_data(machine.lcd, BANDS[column / 24][1]);
        }
    }
}

// Tests bit 1 of the frame count: on for counts 0 and 1, off for 2 and 3.
bool blink_on(const Machine& machine) { return (ram_read(machine, ram::frame_count) & 0x02) == 0; }

void draw_blinking_v(Machine& machine, u8 column) {
    if (blink_on(machine)) draw_text(machine, column, BLINK_PAGE, "V");
}

void draw_failure_while(Machine& machine, bool failed, const char* text) {
    if (failed) draw_text(machine, TEXT_COLUMN, 1, text);
}

void draw_result(Machine& machine) {
    lcd_command(machine.lcd, DISPLAY_REVERSED);
    draw_text(machine, TEXT_COLUMN, 0, "OK");
    // Shows the first two bytes of the hourly record as step 13 left them in RAM, the same A and B
    // its check used.
    draw_hex_word(machine, TEXT_COLUMN, 3, HOURLY_COPY);
    for (u8 column : BLINK_COLUMNS) draw_blinking_v(machine, column);
}

}  // namespace

// Works in four full passes: back up, write, compare, restore. Writing all pages before reading
// any means a write that landed on the wrong page shows up as a mismatch. Byte 5 of page 2 holds 7
// and byte 5 of page 3 holds 8; with 253 pages the shift does not repeat, so no two pages share a
// pattern.
bool eeprom_pattern_check(Machine& machine) {
    HostServices& host = *machine.host;
    for (u16 k = 0; k < CHECK_PAGES; ++k) {
        u16 page = static_cast<u16>(CHECK_FIRST_PAGE + PAGE_LENGTH * k);
        // The backup is indexed by EEPROM address, not by page number, so the buffer has to reach
        // up to 0xFFFF.
        host.eeprom_read(host.user, page, machine.eeprom_check_backup + page, PAGE_LENGTH);
    }
    for (u16 k = 0; k < CHECK_PAGES; ++k) {
        for (u16 i = 0; i < PAGE_LENGTH; ++i) device_write(machine, static_cast<u16>(CHECK_BUFFER + i), static_cast<u8>(i + k));
        ram_to_eeprom(machine, static_cast<u16>(CHECK_FIRST_PAGE + PAGE_LENGTH * k), CHECK_BUFFER, PAGE_LENGTH);
    }
    // A mismatch is just noted, with no early return, because the restoring pass below still has
    // to run.
    bool every_byte_matched = true;
    for (u16 k = 0; k < CHECK_PAGES; ++k) {
        eeprom_to_ram(machine, static_cast<u16>(CHECK_FIRST_PAGE + PAGE_LENGTH * k), CHECK_BUFFER, PAGE_LENGTH);
        for (u16 i = 0; i < PAGE_LENGTH; ++i)
            if (ram_read(machine, static_cast<u16>(CHECK_BUFFER + i)) != static_cast<u8>(i + k)) every_byte_matched = false;
    }
    for (u16 k = 0; k < CHECK_PAGES; ++k) {
        u16 page = static_cast<u16>(CHECK_FIRST_PAGE + PAGE_LENGTH * k);
        host.eeprom_write(host.user, page, machine.eeprom_check_backup + page, PAGE_LENGTH);
    }
    return every_byte_matched;
}

// Buttons matter in steps 1 to 9 and in the last one; the others move on by themselves once their
// condition holds.
void self_test_input(Machine& machine) {
    keep_awake(machine);
    u8 n = ram_read(machine, REDRAWS);
    u8 pressed = buttons_pressed(machine);
    u8 current = step(machine);
    switch (current) {
    case 0:
        if (ram_read(machine, self_test_ram::first_check_passed) != 0) go_to_step(machine, 1, false);
        return;
    case 1: case 2: case 3: case 4: case 5: case 6:
        // Presses are ignored until the pattern has been drawn four times.
        if (n < 4) return;
        // Forward wins if left is pressed too. Left goes back one pattern, but not from step 1, so
        // step 0 is not entered again.
        if (pressed & (BUTTON_CENTRE | BUTTON_RIGHT)) advance(machine, true);
        else if ((pressed & BUTTON_LEFT) && current != 1) go_to_step(machine, static_cast<u8>(current - 1), true);
        return;
    // Steps 7 to 9 each accept one button, the one below the blinking V, so all three must work to
    // get past here.
    case 7: if (pressed & BUTTON_LEFT) advance(machine, true); return;
    case 8: if (pressed & BUTTON_CENTRE) advance(machine, true); return;
    case 9: if (pressed & BUTTON_RIGHT) advance(machine, true); return;
    case 10:
        // Two redraws put "EEP" on the screen before the check, which runs within a single input
        // call.
        if (n >= 2) {
            device_write(machine, EEPROM_CHECK_DONE, 0);
            advance(machine, false);
        }
        return;
    case 11: run_eeprom_check_step(machine); return;
    case 12:
    case 14:
        // With a failed check there is no way on from here, so the error text stays up.
        if (ram_read(machine, CHECK_PASSED) != 0 && n >= 4) advance(machine, true);
        return;
    case 13: run_hourly_record_step(machine); return;
    case 15:
        // Neither reading is taken again in this step, so equal seconds hold the test here.
        if (ram_read(machine, CLOCK_BEFORE) != ram_read(machine, CLOCK_AFTER)) advance(machine, true);
        return;
    case 16:
        device_write(machine, CHECK_PASSED, 1);
        advance(machine, false);
        return;
    case 17:
        if (ram_read(machine, CHECK_PASSED) != 0) advance(machine, true);
        return;
    case LAST_STEP:
        if (n >= 4 && (pressed & BUTTON_ANY)) enter_motion_test(machine);
        return;
    default: return;
    }
}

void self_test_render(Machine& machine) {
    bool check_failed = ram_read(machine, CHECK_PASSED) == 0;
    switch (step(machine)) {
    case 0: draw_failure_while(machine, ram_read(machine, self_test_ram::first_check_passed) == 0, "NG1"); break;
    case 1: fill_screen(machine, 0xFF, 0xFF); break;
    case 2: fill_screen(machine, 0xFF, 0x00); break;
    case 3: fill_screen(machine, 0x00, 0xFF); break;
    case 4: fill_screen(machine, 0x00, 0x00); break;
    case 5: draw_frame(machine); break;
    case 6: draw_bands(machine); break;
    case 7: draw_blinking_v(machine, BLINK_COLUMNS[0]); break;
    case 8: draw_blinking_v(machine, BLINK_COLUMNS[1]); break;
    case 9: draw_blinking_v(machine, BLINK_COLUMNS[2]); break;
    // Both steps draw the same text, so the picture stays put while the check runs and waits.
    case 10:
    case 11: draw_text(machine, TEXT_COLUMN, 1, "EEP"); break;
    case 12: draw_failure_while(machine, check_failed, "NG2"); break;
    case 14: draw_failure_while(machine, check_failed, "NG3"); break;
    case 15:
        draw_failure_while(machine, ram_read(machine, CLOCK_AFTER) == ram_read(machine, CLOCK_BEFORE), "NG4");
        break;
    case 17: draw_failure_while(machine, check_failed, "NG5"); break;
    case LAST_STEP: draw_result(machine); break;
    default: break;
    }
    u8 n = ram_read(machine, REDRAWS);
    // Counted after drawing, so a count of n means the step has been drawn n times. Stopping at 4
    // keeps the byte from wrapping to 0 and closing the gates in self_test_input again.
    if (n <= 3) device_write(machine, REDRAWS, static_cast<u8>(n + 1));
}

void motion_test_render(Machine& machine) {
    keep_awake(machine);
    draw_digit_char(machine, 76, 0, STEP_WINDOWS);
    draw_digit_char(machine, 84, 0, STEP_WINDOWS_REQUIRED);
    draw_hex_word(machine, 32, 1, LOWEST_SUM);
    draw_hex_word(machine, 64, 1, HIGHEST_SUM);
    draw_hex_word(machine, 32, 2, HIGHEST_STILL_SUM);
    draw_digit_char(machine, 76, 2, STILL_WINDOWS);
    draw_digit_char(machine, 84, 2, STILL_WINDOWS_REQUIRED);
    // Judges the still windows alone; the step windows are displayed but play no part in this
    // "OK".
    if (ram_read(machine, STILL_WINDOWS) == ram_read(machine, STILL_WINDOWS_REQUIRED)) {
        lcd_command(machine.lcd, DISPLAY_REVERSED);
        draw_text(machine, 8, 4, "OK");
    }
}

// The text ends at its first 0 byte; a text that never ends stops at the right edge.
void motion_test_failed_render(Machine& machine) {
    constexpr u8 FIRST_COLUMN = 8;
    // (96 - 8) / 4 = 22 characters of four columns each.
    constexpr u16 FITTING_CHARACTERS = (96 - FIRST_COLUMN) / 4;
    select_bank_position(machine, FIRST_COLUMN, 1);
    for (u16 i = 0; i < FITTING_CHARACTERS; ++i) {
        u8 ch = device_read(machine, static_cast<u16>(FAILURE_TEXT + i));
        if (ch == 0) return;
        draw_hex_char(machine, ch);
    }
}
