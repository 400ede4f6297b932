#include "frontend/menu_connect.h"

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/power_states.h"
#include "firmware/timing/time_base.h"
#include "firmware/ui/connect_screen.h"

namespace {

constexpr u32 TAP_MS = 120;    // longer than a sampling period (1/16 s): the walker sees it
constexpr u32 PAUSE_MS = 150;  // the screen answers before the next press
constexpr u32 WAKE_HOLD_MS = 800;  // the display comes on after eight sampled passes
constexpr u8 CONNECT_ITEM = 2;

void hold(MenuPresser& presser, Machine& walker, u8 button, u32 ms) {
    presser.held = button;
    presser.until = walker.now + ms_to_ticks(ms);
    walker.buttons = button;
}

bool registered(const Machine& walker) { return ram_bit(walker, ram::activity_flags, ACTIVITY_REGISTERED); }

// The next button towards Connect on the screen on view; 0 to wait.
u8 next_button(Machine& walker, bool choose) {
    switch (screen_state(walker)) {
    case screen::home:
        if (registered(walker)) return HOST_BUTTON_CENTRE;  // the menu opens on Connect
        return choose ? HOST_BUTTON_CENTRE : 0;
    case screen::menu:
        if (ram_read(walker, ram::screen_sub) != 0) return HOST_BUTTON_LEFT;  // a refusal shown: any button clears it
        if (ram_read(walker, ram::menu_cursor) < CONNECT_ITEM) return HOST_BUTTON_RIGHT;
        if (ram_read(walker, ram::menu_cursor) > CONNECT_ITEM) return HOST_BUTTON_LEFT;
        return choose ? HOST_BUTTON_CENTRE : 0;
    case screen::event_message:
    case screen::comm_error: return HOST_BUTTON_CENTRE;  // read on, or back home
    case screen::peer_visit:
    case screen::comm_arrival:
    case screen::comm_departure:
    case screen::comm_gift: return 0;  // these end by themselves
    case screen::self_test:
    case screen::motion_test:
    case screen::motion_test_failed: return 0;  // no button leaves the factory tests
    default:
        if (choose) start_connect(walker);
        return 0;
    }
}

}  // namespace

void press_towards_connect(MenuPresser& presser, Machine& walker, bool choose) {
    if (read_be16(walker, ram::main_mode) == MODE_CONNECTION) {
        presser = MenuPresser{};
        walker.buttons = 0;
        return;
    }
    if (walker.now < presser.until) return;
    if (presser.held != 0) {  // the hold is over: let go, then pause
        presser.held = 0;
        walker.buttons = 0;
        presser.until = walker.now + ms_to_ticks(PAUSE_MS);
        return;
    }
    if (read_be16(walker, ram::main_mode) != MODE_WALKING) return;  // a sound plays: Connect wouldn't start
    if (power_state(walker) != POWER_DISPLAY_ON) {
        hold(presser, walker, HOST_BUTTON_CENTRE, WAKE_HOLD_MS);
        return;
    }
    if (u8 button = next_button(walker, choose)) hold(presser, walker, button, TAP_MS);
}
