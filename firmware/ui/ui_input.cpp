/*
 * Hands a call for button input to the handler of the current screen, between a step of the random
 * generator and a count of the call. The handlers read the pressed buttons and change the screen
 * state themselves; nothing is passed to them but the machine. Both outer steps also run for
 * states that have no handler.
 */
#include "firmware/ui/ui_input.h"

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/random_finds.h"
#include "firmware/ui/comm_screens.h"
#include "firmware/ui/event_message_screen.h"
#include "firmware/ui/factory_test_screens.h"
#include "firmware/ui/game_entry.h"
#include "firmware/ui/home_screen.h"
#include "firmware/ui/inventory_screens.h"
#include "firmware/ui/menu_screen.h"
#include "firmware/ui/profile_screen.h"
#include "firmware/ui/screen_state.h"
#include "firmware/ui/settings_screen.h"
#include "firmware/ui/slot_replace_screen.h"

namespace {

// The state is read once, so when a handler changes the screen, the new screen's handler does not
// run in this call.
void dispatch(Machine& machine) {
    switch (screen_state(machine)) {
    case screen::home: home_input(machine); break;
    case screen::menu: menu_input(machine); break;
    case screen::item_search: item_search_input(machine); break;
    case screen::encounter_search: encounter_search_input(machine); break;
    case screen::encounter: encounter_input(machine); break;
    case screen::encounter_missed: encounter_missed_input(machine); break;
    case screen::slot_replace: slot_replace_input(machine); break;
    case screen::profile: profile_input(machine); break;
    case screen::settings: settings_input(machine); break;
    case screen::inventory: inventory_input(machine); break;
    case screen::received_items: received_items_input(machine); break;
    case screen::event_message: event_message_input(machine); break;
    case screen::comm_error: comm_error_input(machine); break;
    case screen::comm_arrival: comm_arrival_input(machine); break;
    case screen::comm_departure: comm_departure_input(machine); break;
    case screen::comm_gift: comm_gift_input(machine); break;
    case screen::self_test: self_test_input(machine); break;
    // peer_visit (13) ends by itself; states 5, 18–21, 23 and 24 handle no button.
    default: break;
    }
}

}  // namespace

void ui_input(Machine& machine) {
    random_next(machine);
    dispatch(machine);
    // Counted after the handler, which therefore still sees the number of earlier calls; the byte
    // wraps from 255 to 0.
    device_write(machine, ram::ui_call_count, static_cast<u8>(ram_read(machine, ram::ui_call_count) + 1));
}
