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
int walker_is_sounding();
double walker_ms_to_next_quarter();
double walker_measure_time_away(double saved_at_ms, double now_ms);
int walker_time_away_kind();
double walker_run_time_away_slice(double owed_ms);
const char* walker_describe_duration(double ms);
}
