// The item search (screen state 2): six spots in a row, one hides a find, two tries to pick it.
// Set up by the menu (start_item_search); ends at home or at slot_replace.
#pragma once

#include "device/machine.h"
#include "firmware/ui/game_entry.h"

// The item search's screen variables (RAM).
namespace item_search_ram {
constexpr u16 phase = 0xF7CF;             // screen_step: one of ItemSearchPhase
constexpr u16 found_index = 0xF7CE;       // screen_sub: 0–9 route item, 10 the special gift
constexpr u16 reveal_countdown = 0xF7D0;  // redraws left before the pick is judged
constexpr u16 cursor = 0xF7D1;            // spot 0–5
constexpr u16 tries_left = 0xF7D2;        // 2 at the start
constexpr u16 hidden_spot = 0xF7D3;       // 0–5
constexpr u16 marked_spot = 0xF7D4;       // spot of the first miss, 0xFF while there is none
constexpr u16 watts_won = 0xF7D5;         // variant route only, else 0
constexpr u16 free_slot = 0xF7D6;         // first free found-item slot, 3 when all are in use
constexpr u16 found_id = 0xF7D8;          // u16 big-endian: id of the found item
}  // namespace item_search_ram

enum ItemSearchPhase : u8 {
    ITEM_SEARCH_CHOOSE = 0,
    ITEM_SEARCH_REVEAL = 1,
    ITEM_SEARCH_FOUND = 2,
    ITEM_SEARCH_MISSED = 3,
    ITEM_SEARCH_HINT = 4,
};

constexpr int ITEM_SEARCH_SPOTS = 6;
