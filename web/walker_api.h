// The functions the page calls (web/page/main.js), declared for native tests.
#pragma once

#include "device/machine.h"

// What walker_boot did with the save state it was given.
constexpr int BOOT_RESTORED = 1;               // the state runs on
constexpr int BOOT_WITHOUT_STATE = 0;          // no state given: a cold boot from the EEPROM
constexpr int BOOT_REFUSED_UNREADABLE = -1;    // not a state this version reads
constexpr int BOOT_REFUSED_OTHER_WALKER = -2;  // saved with another EEPROM image
constexpr int BOOT_REFUSED_OUT_OF_RANGE = -3;  // values the device never holds
constexpr int BOOT_REFUSED_UNPROVEN = -4;      // no trailer, and the walker's records disagree

// The parts of the content pack the page hands in (walker_pack_put).
constexpr int PACK_PART_LIBRARY = 0;       // pack/library.txt: routes, pals, creatures, items
constexpr int PACK_PART_ROUTE = 1;         // pack/route-N.writes
constexpr int PACK_PART_PAL = 2;           // pack/pal-M.writes
constexpr int PACK_PART_REGISTRATION = 3;  // demo-walker.writes
constexpr int PACK_PART_IMAGE = 4;         // demo-walker.bin
constexpr int PACK_PART_FONT = 5;          // pack/font.txt

// The peer's commands the page runs (walker_peer_start), as the window's Infrared menu has them.
constexpr int PEER_REGISTER = 0;
constexpr int PEER_SEND_WALK = 1;
constexpr int PEER_BRING_BACK = 2;
constexpr int PEER_GIFT_ITEM = 3;
constexpr int PEER_GIFT_SPECIAL = 4;
constexpr int PEER_EVENT = 5;
constexpr int PEER_SET_CLOCK = 6;
constexpr int PEER_FACTORY_TEST = 7;

extern "C" {
u8* walker_rom_buffer();
u8* walker_eeprom();
u8* walker_state_buffer();
u8* walker_frame();
u32 walker_eeprom_size();
int walker_install_rom(u32 length);
int walker_eeprom_is_foreign();
int walker_boot(u32 state_length);
const char* walker_boot_reason();
u32 walker_save_state();
void walker_run_real_time(double elapsed_ms);
void walker_tick(u32 elapsed_ms);
int walker_take_frame_change();
void walker_set_buttons(u8 buttons);
void walker_set_motion_mode(i32 mode);
i32 walker_motion_mode();
void walker_set_phone_motion(double x, double y, double z);
void walker_stop_phone_motion();
u32 walker_tone_frequency();
u32 walker_tone_level();
int walker_tone_change_count();
double walker_tone_change_seconds(int index);
u32 walker_tone_change_frequency(int index);
u32 walker_tone_change_level(int index);
void walker_forget_tone_changes();
u32 walker_today_steps();
u32 walker_power_state();
u32 walker_screen_state();
double walker_device_seconds();
u32 walker_watts();
u32 walker_clock();
int walker_is_registered();
const char* walker_owner_name();
int walker_is_sounding();
double walker_ms_to_next_quarter();
double walker_measure_time_away(double saved_at_ms, double now_ms);
int walker_time_away_kind();
double walker_run_time_away_slice(double owed_ms);
const char* walker_describe_duration(double ms);

// web/peer_api.cpp: the content pack and the peer's commands
u8* walker_transfer_buffer(u32 length);
int walker_pack_put(int part, int number, u32 length);
const char* walker_pack_problem();
int walker_pack_ready();
int walker_pack_route_count();
int walker_pack_pal_count();
const char* walker_pack_route_name(int route);
const char* walker_pack_route_creatures(int route);
const u8* walker_pack_route_picture(int route);
const char* walker_pack_pal_name(int pal);
const u8* walker_pack_pal_frame(int pal, int frame);
const char* walker_owner_name_problem(u32 length);
const char* walker_gift_shows(int kind, int number);
const char* walker_factory_test_warning();
int walker_peer_start(int kind, int number, int pal, u32 clock_seconds, u32 own_random, u32 owner_length);
int walker_peer_running();
int walker_peer_finished();
int walker_peer_ok();
int walker_peer_seconds_left();
const char* walker_peer_line();
void walker_peer_drop();

// web/tab_link.cpp: the infrared link to another tab's walker
u8* walker_link_buffer();
int walker_link_arrive(u32 length);
u32 walker_link_take();
int walker_is_connecting();
}
