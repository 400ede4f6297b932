#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/ui/comm_screens.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_pictures.h"
#include "firmware/ui/screen_state.h"

namespace {

constexpr u16 failed_connection_overlay = 0xBCB4;  // ROM: 16×8 face on the base picture
constexpr u16 unregistered_scratch_end = ram::image_scratch + 256;  // transfer_end: past the 32×32 base picture
constexpr u8 UNREGISTERED_REDRAWS = 9;              // about two seconds, then home
constexpr u8 NO_LINE = 0;

struct ResultLines {
    u8 first;  // message at y = 32, or NO_LINE
    u8 second;  // message at y = 48
};

// The message lines of result codes 1–8 (ram::ir_result).
constexpr ResultLines RESULT_LINES[] = {
    {NO_LINE, 1},  // 1: nothing was ever received
    {NO_LINE, 4},  // 2: the link went silent or kept failing its checksums
    {2, 3},        // 3: the peer aborted
    {NO_LINE, 21},  // 4: the other walker has no companion walking
    {9, 10},       // 5: the two walkers met before
    {7, 8},        // 6: a special event received before
    {11, 12},      // 7: the peer refused the gift
    {NO_LINE, 4},  // 8: more bytes than a packet holds
};

bool registered(const Machine& machine) { return ram_bit(machine, ram::activity_flags, ACTIVITY_REGISTERED); }

void render_result(Machine& machine) {
    draw_eeprom_picture(machine, picture::link_picture, 32, 16, 32, 32);
    u8 code = ram_read(machine, ram::ir_result);
    if (code < 1 || code > 8) return;
    ResultLines lines = RESULT_LINES[code - 1];
    if (lines.first != NO_LINE) {
        draw_message(machine, 32, lines.first, 13, false);
        draw_message(machine, 48, lines.second, 14, true);
    } else {
        draw_message(machine, 48, lines.second, 15, true);
    }
}

// A walker that no peer has registered shows its start picture with a sad face for a
// while and goes home by itself; it has no messages to show.
void render_unregistered(Machine& machine) {
    write_be16(machine, ram::transfer_end, unregistered_scratch_end);
    draw_base_picture(machine, failed_connection_overlay);
    u8 redraws = static_cast<u8>(ram_read(machine, ram::screen_step) + 1);
    device_write(machine, ram::screen_step, redraws);
    if (redraws >= UNREGISTERED_REDRAWS) go_home(machine);
}

}  // namespace

void comm_error_input(Machine& machine) {
    if (registered(machine) && (buttons_pressed(machine) & BUTTON_ANY)) go_home_with_sound(machine, sound::confirm);
}

void comm_error_render(Machine& machine) {
    if (registered(machine))
        render_result(machine);
    else
        render_unregistered(machine);
}
