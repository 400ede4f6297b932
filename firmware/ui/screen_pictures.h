// EEPROM addresses of the pictures the screens draw. Sizes are
// columns × rows; an address followed by several pictures holds them back to back.
#pragma once

#include "device/machine.h"

namespace picture {

constexpr u16 digits = 0x0280;          // 10 × 8×16
constexpr u16 clock_separator = 0x03C0;  // 8×16
constexpr u16 day_minus = 0x03E0;        // 8×16
constexpr u16 cost_separator = 0x0400;   // 8×16
constexpr u16 watt_symbol = 0x0420;      // 16×16
constexpr u16 creature_icon = 0x0460;    // 8×8
constexpr u16 special_creature_icon = 0x0470;
constexpr u16 item_icon = 0x0488;
constexpr u16 special_gift_icon = 0x0498;
constexpr u16 letter_icon = 0x04A8;
constexpr u16 event_flag_icons = 0x04B8;  // 4 × 8×8
constexpr u16 settings_marks = 0x04F8;    // 192 bytes: arrow pairs and the choice marker
constexpr u16 bobbing_arrow = 0x0528;     // 2 × 8×8
constexpr u16 corner_arrows = 0x05B8;     // 8×16 left, right, back
constexpr u16 right_and_back_arrows = 0x05D8;
constexpr u16 back_arrow = 0x05F8;
constexpr u16 more_arrow = 0x0638;      // 8×8 and its 8 mask bytes
constexpr u16 low_level_icon = 0x0660;  // 8×8
constexpr u16 event_icons = 0x0670;  // 7 × 24×16
constexpr u16 menu_titles = 0x0910;  // 6 × 80×16
constexpr u16 profile_title = 0x0CD0;
constexpr u16 inventory_title = 0x0E10;
constexpr u16 settings_title = 0x0F50;
constexpr u16 menu_icons = 0x1090;  // 6 × 16×16
constexpr u16 owner_icon = 0x1210;  // 16×16
constexpr u16 owner_name = 0x1250;  // 80×16
constexpr u16 route_icon = 0x1390;  // 16×16
constexpr u16 steps_label = 0x13D0;  // 40×16
constexpr u16 time_label = 0x1470;   // 32×16
constexpr u16 day_label = 0x14F0;    // 40×16
constexpr u16 walk_days_label = 0x1590;  // 64×16
constexpr u16 sound_label = 0x1690;      // 40×16
constexpr u16 contrast_label = 0x1730;   // 40×16
constexpr u16 sound_levels = 0x17D0;     // 3 × 24×16
constexpr u16 contrast_box = 0x18F0;     // 8×16
constexpr u16 gift_box = 0x1910;         // 32×24
constexpr u16 letter = 0x19D0;           // 32×24
constexpr u16 parcel = 0x1A90;           // 32×24
constexpr u16 closing_picture = 0x1F70;  // 32×24: a walk or a gift arrives or leaves
constexpr u16 sparkle = 0x2040;          // 8×8
constexpr u16 link_picture = 0x2350;     // 32×32: two walkers side by side
constexpr u16 signal_mark = 0x2450;      // 8×16
constexpr u16 drop_icon = 0x2470;        // 8×8
constexpr u16 moving_mark = 0x2480;      // 8×8
constexpr u16 hours_label = 0x2490;      // 40×16
constexpr u16 message_lines = 0x2530;    // 96×16 each
constexpr u16 slot_replace_title = 0x8B30;  // 80×16

constexpr u16 route_picture = 0x8FBE;  // 32×24
constexpr u16 route_picture_variant = 0xC83C;
constexpr u16 route_name = 0x907E;  // 80×16
constexpr u16 route_name_variant = 0xC8FC;
constexpr u16 companion_walk = 0x91BE;  // 2 × 32×24
constexpr u16 companion_large = 0x933E;  // 2 × 64×48
constexpr u16 companion_name = 0x993E;  // 80×16
constexpr u16 creature_walk = 0x9A7E;   // 3 × 2 × 32×24
constexpr u16 creature_names = 0xA4FE;  // 3 × 80×16
constexpr u16 item_names = 0xA8BE;      // 10 × 96×16
constexpr u16 special_creature_walk = 0xBA80;  // 2 × 32×24, each followed by 192 more bytes
constexpr u16 special_creature_walk_second = 0xBB40;
constexpr u16 special_creature_name = 0xBC00;  // 80×16
constexpr u16 special_gift_name = 0xBD48;      // 96×16

// A visiting walker's companion, written by the peer before its visit.
constexpr u16 visitor_walk = 0xF400;         // 32×24
constexpr u16 visitor_walk_second = 0xF4C0;  // 32×24
constexpr u16 visitor_name = 0xF580;         // 80×16

}  // namespace picture
