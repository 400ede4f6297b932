// Presses a walker's buttons as its user would to choose Connect: wakes the display with a
// held centre button, opens the menu from the home screen (it opens on Connect), moves the
// cursor to Connect and presses centre. A front end uses it for a second walker it runs
// itself, which nobody sits at, so that only the walker on screen needs the user's hand.
#pragma once

#include "device/machine.h"

struct MenuPresser {
    u8 held = 0;     // the host button held now, 0 for none
    u64 until = 0;   // device time: the hold, or the pause after it, ends
};

// Call before each step of the walker; it sets walker.buttons. With `choose` false it stops
// on the menu with the cursor on Connect; with `choose` true it presses Connect (an
// unregistered walker's home screen connects with its centre button). On a screen a user
// would have to leave some other way (a game, a setting) the connection is started as the
// menu's Connect starts it; on the factory tests, which no button leaves, nothing happens.
// Nothing is pressed while the walker plays a sound or connects.
void press_towards_connect(MenuPresser& presser, Machine& walker, bool choose);
