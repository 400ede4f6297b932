// The walker as one record: the device core (everything the device itself holds),
// followed by the host attachments (EEPROM image, inputs, frame, tone and infrared link).
// Device RAM values are big-endian; device time counts ticks of 1/32768 s.
#pragma once

#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;

constexpr u16 RAM_START = 0xF780;  // device RAM: 0xF780–0xFF7F
constexpr u16 RAM_SIZE = 0x0800;
constexpr u16 ROM_WINDOW_START = 0xBAC6;  // ROM asset window: 0xBAC6–0xBFFF
constexpr u16 ROM_WINDOW_SIZE = 1338;
constexpr u32 EEPROM_SIZE = 0x10000;
constexpr int FRAME_WIDTH = 96;
constexpr int FRAME_HEIGHT = 64;
constexpr int FRAME_SIZE = FRAME_WIDTH * FRAME_HEIGHT;
constexpr int IR_TX_CAPACITY = 1024;
constexpr int IR_RX_CAPACITY = 4096;

// Button bits as the host reports them through read_buttons.
constexpr u8 HOST_BUTTON_CENTRE = 0x01;
constexpr u8 HOST_BUTTON_LEFT = 0x04;
constexpr u8 HOST_BUTTON_RIGHT = 0x10;

// The table through which the firmware reaches the host. Optional slots may be empty:
// every caller tests `host` and the slot first. The two EEPROM slots are always present.
//
// frame_out: at the end of a firmware tick the display is handed out as a 96×64 frame of
// levels 0–3, row-major, but only when the display controller has taken a command or a data
// byte since the last frame was handed out (and once on the first tick after a boot or a
// restored state). Most ticks change nothing, so most call no frame_out: the host keeps the
// last frame it was given and shows it until the next. A display that is off or in power
// save is handed out as level 0 everywhere. The frame lives only during the call.
struct HostServices {
    void* user;
    void (*frame_out)(void* user, const u8* frame);  // 6144 levels, row-major
    u8 (*read_buttons)(void* user);
    void (*eeprom_read)(void* user, u16 address, u8* destination, u16 count);
    void (*eeprom_write)(void* user, u16 address, const u8* source, u16 count);
    void (*read_motion)(void* user, i8* x, i8* y, i8* z);
    void (*set_tone)(void* user, u32 frequency, u8 level);
    void (*ir_send)(void* user, u8 byte);
    int (*ir_receive)(void* user);  // 0..255, or negative when no byte waits
    u8 (*read_level)(void* user);
};

// Page-organised display controller: 16 pages of 256 bytes, two banks of 64 lines.
struct LcdController {
    u8 vram[4096];
    u8 page;
    u8 column;  // byte index in the page: twice the pixel column, bit 0 picks the byte of the pair
    u8 start_line;
    u8 contrast;
    u8 display_on;
    u8 power_save;
    u8 reverse;  // 1 while the panel shows every level inverted (0xA7), 0 normal (0xA6)
    u8 command[2];
    u8 command_length;
    // The firmware tick's note that the contents have been handed out as a frame (see
    // HostServices::frame_out); every command or data byte clears it. Kept here because only
    // the controller sees every byte. Not part of the save state: a restored machine starts
    // with it clear and so hands out a frame on its first tick.
    u8 frame_delivered;
};

struct Machine {
    // ---- device core ----
    u8 ram[RAM_SIZE];  // byte i is device address 0xF780 + i
    LcdController lcd;
    u64 now;  // ticks of 1/32768 s
    u8 clock_second, clock_minute, clock_hour;  // BCD
    u8 quarter_phase;
    u64 next_quarter;
    u8 pending_events;
    u8 event_mask;
    u8 sampling_enabled;
    u64 next_sample;
    u8 sound_enabled;
    u8 sound_output;  // 0x80 off, 0x83 on
    u8 sound_running;
    u16 sound_period;  // ticks
    u16 sound_duty_a, sound_duty_b;
    u64 sound_last_event;
    u8 wake_request;
    u8 host_buttons;
    u8 events_held;
    u64 ir_time_base;
    u32 tone_sent_frequency;
    u8 tone_sent_level;

    // ---- host attachments ----
    HostServices* host;
    const u8* rom_window;  // the 1338-byte ROM asset window this machine reads; null reads 0xFF
    u8 eeprom[EEPROM_SIZE];
    u8 buttons;  // HOST_BUTTON_* bits
    i32 motion_mode;  // 0 still, 1 walking, 2 running
    u8 frame[FRAME_SIZE];
    u32 audio_device;
    u32 tone_frequency;
    u8 tone_level;
    double tone_phase;
    i32 ir_enabled;
    int ir_socket;
    u8 ir_peer[128];  // socket address storage of the peer
    i32 ir_peer_length;
    u8 ir_tx[IR_TX_CAPACITY];
    u8 ir_rx[IR_RX_CAPACITY];
    i32 ir_tx_length;
    i32 ir_rx_pos;
    i32 ir_rx_length;
    u8 ir_rx_read_in_pass;  // 1 once the socket was read since the last flush_ir
    HostServices services;

    // ---- firmware work space beyond the device ----
    // The self-test's EEPROM check writes a pattern over the whole EEPROM above 0x02FF; it
    // keeps the bytes it overwrites here and puts them back before it returns, so a test run
    // on a user's walker leaves the pictures and records as they were. Used within one call
    // only: never part of a save state.
    u8 eeprom_check_backup[EEPROM_SIZE];
};

// Zeroes the device core (everything up to and including tone_sent_level), leaving the
// host attachments as they are. Both boot paths start from this.
void clear_device_core(Machine& machine);
