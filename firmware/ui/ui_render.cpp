/*
 * Turns the current screen state into one picture: one switch picks the drawing function, a second
 * says at which column, if at all, the low-level icon goes. The state is read once and handed to
 * both, so the icon's place matches the screen that was drawn. The icon comes last and lands on
 * top of the screen's own drawing. A new state needs a case in both switches; without one it draws
 * nothing and gets no icon.
 */
#include "firmware/ui/ui_render.h"

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/ui/comm_screens.h"
#include "firmware/ui/event_message_screen.h"
#include "firmware/ui/factory_test_screens.h"
#include "firmware/ui/game_entry.h"
#include "firmware/ui/home_screen.h"
#include "firmware/ui/inventory_screens.h"
#include "firmware/ui/menu_screen.h"
#include "firmware/ui/profile_screen.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_state.h"
#include "firmware/ui/settings_screen.h"
#include "firmware/ui/slot_replace_screen.h"

namespace {

// Negative because 0 is a real column, the one home uses. It has to be tested while the value is
// still an int: as a u8, -1 would become 255.
constexpr int NO_ICON = -1;

// Where the common ending puts the low-level icon: the list screens at the top right, the
// others at the top left; none on the unregistered home and comm_error, the test screens,
// and the states that draw nothing.
int low_level_icon_x(const Machine& machine, u8 state) {
    bool registered = ram_bit(machine, ram::activity_flags, ACTIVITY_REGISTERED);
    switch (state) {
    case screen::menu:
    case screen::slot_replace:
    case screen::profile:
    case screen::settings:
    case screen::inventory:
    case screen::received_items: return 88;
    // Registration decides only whether the icon shows, here and on home; the column itself is
    // fixed by the screen, 88 here and 0 there.
    case screen::comm_error: return registered ? 88 : NO_ICON;
    case screen::home: return registered ? 0 : NO_ICON;
    case screen::item_search:
    case screen::encounter_search:
    case screen::encounter:
    case screen::encounter_missed:
    case screen::event_message:
    case screen::peer_visit:
    case screen::comm_arrival:
    case screen::comm_departure:
    case screen::comm_gift: return 0;
    // Also catches values that have no named state, so an unexpected state byte shows no icon,
    // just as draw_screen draws nothing for it.
    default: return NO_ICON;
    }
}

void draw_screen(Machine& machine, u8 state) {
    switch (state) {
    case screen::home: home_render(machine); break;
    case screen::menu: menu_render(machine); break;
    case screen::item_search: item_search_render(machine); break;
    case screen::encounter_search: encounter_search_render(machine); break;
    case screen::encounter: encounter_render(machine); break;
    case screen::encounter_missed: encounter_missed_render(machine); break;
    case screen::slot_replace: slot_replace_render(machine); break;
    case screen::profile: profile_render(machine); break;
    case screen::settings: settings_render(machine); break;
    case screen::inventory: inventory_render(machine); break;
    case screen::received_items: received_items_render(machine); break;
    case screen::event_message: event_message_render(machine); break;
    case screen::peer_visit: peer_visit_render(machine); break;
    case screen::comm_error: comm_error_render(machine); break;
    case screen::comm_arrival: comm_arrival_render(machine); break;
    case screen::comm_departure: comm_departure_render(machine); break;
    case screen::comm_gift: comm_gift_render(machine); break;
    case screen::self_test: self_test_render(machine); break;
    case screen::motion_test: motion_test_render(machine); break;
    case screen::motion_test_failed: motion_test_failed_render(machine); break;
    // States 5 and 18–21 draw nothing.
    default: break;
    }
}

}  // namespace

void ui_render(Machine& machine) {
    // Read before drawing, so a drawing function that moved on to another state would not shift
    // the icon of this picture.
    u8 state = screen_state(machine);
    draw_screen(machine, state);
    int icon_x = low_level_icon_x(machine, state);
    if (icon_x != NO_ICON) draw_low_level_icon(machine, static_cast<u8>(icon_x));
}
