// The item search (screen state 2): six spots in a row, one hides a find, two tries to pick it.
// Set up by the menu (start_item_search); ends at home or at slot_replace.
#pragma once

#include "device/machine.h"
#include "device/ram_map.h"
#include "firmware/ui/game_entry.h"

enum ItemSearchPhase : u8 {
    ITEM_SEARCH_CHOOSE = 0,
    ITEM_SEARCH_REVEAL = 1,
    ITEM_SEARCH_FOUND = 2,
    ITEM_SEARCH_MISSED = 3,
    ITEM_SEARCH_HINT = 4,
};

constexpr int ITEM_SEARCH_SPOTS = 6;
