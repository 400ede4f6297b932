// The page's interface to the walker: one Machine in the module's memory, buffers the page
// fills and reads through pointers, and plain functions the page calls. The page keeps
// the bytes (browser storage, files); this side never touches either. Declared for the
// tests in web/walker_api.h.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE  // built natively for the tests
#endif

#include <cstdio>
#include <cstring>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/timing/power_states.h"
#include "firmware/timing/time_base.h"
#include "frontend/eeprom_identity.h"
#include "frontend/memory_services.h"
#include "frontend/motion_mode.h"
#include "frontend/motion_synthesis.h"
#include "frontend/state_check.h"
#include "frontend/state_format.h"
#include "frontend/real_time.h"
#include "frontend/time_away.h"
#include "web/walker_api.h"

namespace {

constexpr u32 ROM_SIZE = 49152;  // the ROM's asset window is its last 1338 bytes

Machine machine;
u8 rom_image[ROM_SIZE];
u8 rom_window[ROM_WINDOW_SIZE];
u8 transfer_buffer[STATE_BUFFER_SIZE];  // save states in and out
RealTimeClock real_time;
bool frame_changed = false;

// The phone's accelerometer, once the page feeds it: the walker samples the latest reading.
bool phone_motion = false;
MotionSample phone_sample{0, 0, 64};

// The firmware hands out a frame after any write to the display controller, four times a
// second while the display is on; the page repaints only when the levels differ.
void page_frame_out(void* user, const u8* frame) {
    const Machine& walker = *static_cast<Machine*>(user);
    if (std::memcmp(walker.frame, frame, FRAME_SIZE) == 0) return;
    host_frame_out(user, frame);
    frame_changed = true;
}

void page_read_motion(void* user, i8* x, i8* y, i8* z) {
    if (!phone_motion) {
        host_read_motion(user, x, y, z);
        return;
    }
    *x = phone_sample.x;
    *y = phone_sample.y;
    *z = phone_sample.z;
}

// The buzzer's changes with their device time, so that the page can play notes shorter than
// its loop's turns on the audio clock. When the page falls behind, the last entry takes the
// newest change, so the tone it ends on is always right.
struct ToneChange {
    double device_seconds;
    u32 frequency;
    u32 level;
};
constexpr int TONE_CHANGE_CAPACITY = 256;
ToneChange tone_changes[TONE_CHANGE_CAPACITY];
int tone_change_count = 0;

void page_set_tone(void* user, u32 frequency, u8 level) {
    Machine& walker = *static_cast<Machine*>(user);
    walker.tone_frequency = frequency;
    walker.tone_level = level;
    if (tone_change_count < TONE_CHANGE_CAPACITY) ++tone_change_count;
    tone_changes[tone_change_count - 1] = ToneChange{static_cast<double>(walker.now) / 32768.0, frequency, level};
}

// A tap shorter than the walker's sampling would slip between two samples: a released
// button stays down until it has been held this much device time.
constexpr u64 SHORTEST_PRESS_TICKS = 4096;  // 125 ms: two samples of an awake walker
u8 held_buttons = 0;
u64 pressed_at[8] = {};  // device time each button bit went down

void show_buttons() {
    u8 shown = held_buttons;
    for (int bit = 0; bit < 8; ++bit) {
        u8 mask = static_cast<u8>(1u << bit);
        if ((machine.buttons & mask) && !(held_buttons & mask) && machine.now - pressed_at[bit] < SHORTEST_PRESS_TICKS)
            shown |= mask;
    }
    machine.buttons = shown;
}

void tick_with_buttons(u32 elapsed_ms) {
    show_buttons();
    firmware_tick(machine, elapsed_ms);
}

// Why the last boot refused its state, as the desktop says it: "isn't a save state this
// version reads: its time is out of range".
char boot_reason[160] = "";

int boot_code(StateVerdict verdict) {
    switch (verdict) {
    case StateVerdict::usable: return BOOT_RESTORED;
    case StateVerdict::absent: return BOOT_WITHOUT_STATE;
    case StateVerdict::unreadable: return BOOT_REFUSED_UNREADABLE;
    case StateVerdict::out_of_range: return BOOT_REFUSED_OUT_OF_RANGE;
    case StateVerdict::other_image: return BOOT_REFUSED_OTHER_WALKER;
    case StateVerdict::unproven: return BOOT_REFUSED_UNPROVEN;
    }
    return BOOT_REFUSED_UNREADABLE;
}

// Time away as the last measure found it, and the words of the last duration described.
TimeAwayKind time_away_kind = TimeAwayKind::none;
char duration_words[32] = "";

// Milliseconds from the page's numbers: whole, and 0 for anything negative or not a number.
u64 whole_ms(double ms) { return ms > 0 && ms < 9.0e15 ? static_cast<u64>(ms) : 0; }

void install_page_services() {
    install_memory_services(machine);
    machine.services.frame_out = page_frame_out;
    machine.services.read_motion = page_read_motion;
    machine.services.set_tone = page_set_tone;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE u8* walker_rom_buffer() { return rom_image; }
EMSCRIPTEN_KEEPALIVE u8* walker_eeprom() { return machine.eeprom; }
EMSCRIPTEN_KEEPALIVE u8* walker_state_buffer() { return transfer_buffer; }
EMSCRIPTEN_KEEPALIVE u8* walker_frame() { return machine.frame; }
EMSCRIPTEN_KEEPALIVE u32 walker_eeprom_size() { return EEPROM_SIZE; }

// Takes the asset window from the ROM image the page put in walker_rom_buffer; 0 when the
// length is not a ROM's.
EMSCRIPTEN_KEEPALIVE int walker_install_rom(u32 length) {
    if (length != ROM_SIZE) return 0;
    std::memcpy(rom_window, rom_image + ROM_SIZE - ROM_WINDOW_SIZE, ROM_WINDOW_SIZE);
    machine.rom_window = rom_window;
    return 1;
}

// 1 when the EEPROM image is neither blank nor formatted for this ROM: booting would
// format it over.
EMSCRIPTEN_KEEPALIVE int walker_eeprom_is_foreign() { return eeprom_is_foreign(machine) ? 1 : 0; }

// Boots the walker from the EEPROM image already in place: restores the save state of
// `state_length` bytes in the state buffer when it passes the check every front end makes,
// cold-boots from the EEPROM otherwise (as the device does without its battery). Returns a
// BOOT_* code; walker_boot_reason() says why a state was refused.
EMSCRIPTEN_KEEPALIVE int walker_boot(u32 state_length) {
    install_page_services();
    machine.buttons = 0;
    held_buttons = 0;
    change_motion_mode(machine, MOTION_STILL);
    real_time = RealTimeClock{};
    std::memset(machine.frame, 0, FRAME_SIZE);
    frame_changed = true;
    tone_change_count = 0;
    const StateCheck check = boot_from_state(machine, state_length > 0 ? transfer_buffer : nullptr, state_length);
    std::snprintf(boot_reason, sizeof boot_reason, "%s", check.reason.c_str());
    return boot_code(check.verdict);
}

EMSCRIPTEN_KEEPALIVE const char* walker_boot_reason() { return boot_reason; }

// Serialises the running device into the state buffer, with the trailer that names its EEPROM
// image; returns its length.
EMSCRIPTEN_KEEPALIVE u32 walker_save_state() { return static_cast<u32>(save_state_with_trailer(machine, transfer_buffer)); }

// Runs device time forward by real milliseconds; the fractions of a tick carry over, so the
// walker's clock keeps real time however the page slices it, and a wait inside a pass is
// paid back in real time before device time goes on.
EMSCRIPTEN_KEEPALIVE void walker_run_real_time(double elapsed_ms) {
    show_buttons();
    run_real_time(real_time, machine, elapsed_ms);
}

// One firmware tick of exactly `elapsed_ms`, as the headless runner takes them.
EMSCRIPTEN_KEEPALIVE void walker_tick(u32 elapsed_ms) { tick_with_buttons(elapsed_ms); }

// ---- time away: the real time since a stored state was saved, run as both front ends run it ----

// The milliseconds to run for a state saved at `saved_at_ms` when it is `now_ms` (both since
// 1970); 0 when nothing runs, and walker_time_away_kind() says why (TimeAwayKind: 0 none,
// 1 forward, 2 the clock went back, 3 a year or more).
EMSCRIPTEN_KEEPALIVE double walker_measure_time_away(double saved_at_ms, double now_ms) {
    const TimeAway away = measure_time_away(whole_ms(saved_at_ms), whole_ms(now_ms));
    time_away_kind = away.kind;
    return away.kind == TimeAwayKind::forward ? static_cast<double>(away.ms) : 0.0;
}
EMSCRIPTEN_KEEPALIVE int walker_time_away_kind() { return static_cast<int>(time_away_kind); }

// Runs one slice of time away (at most a minute of `owed_ms`) with the walker left alone;
// returns the milliseconds run.
EMSCRIPTEN_KEEPALIVE double walker_run_time_away_slice(double owed_ms) {
    show_buttons();
    return run_time_away_slice(machine, whole_ms(owed_ms));
}

// "42 s", "12 min", "8 h 12 min", "3 days 4 h", as the window says it.
EMSCRIPTEN_KEEPALIVE const char* walker_describe_duration(double ms) {
    std::snprintf(duration_words, sizeof duration_words, "%s", describe_duration(whole_ms(ms)).c_str());
    return duration_words;
}

// 1 once after the frame changed.
EMSCRIPTEN_KEEPALIVE int walker_take_frame_change() {
    bool changed = frame_changed;
    frame_changed = false;
    return changed ? 1 : 0;
}

// The buttons held now (HOST_BUTTON_* bits); a quick release waits for the shortest press.
EMSCRIPTEN_KEEPALIVE void walker_set_buttons(u8 buttons) {
    for (int bit = 0; bit < 8; ++bit)
        if ((buttons & ~held_buttons) & (1u << bit)) pressed_at[bit] = machine.now;
    held_buttons = buttons;
    show_buttons();
}
EMSCRIPTEN_KEEPALIVE void walker_set_motion_mode(i32 mode) { change_motion_mode(machine, mode); }
EMSCRIPTEN_KEEPALIVE i32 walker_motion_mode() { return machine.motion_mode; }

// The phone's acceleration including gravity in m/s²; 1 g reads 64, clamped to a signed byte.
EMSCRIPTEN_KEEPALIVE void walker_set_phone_motion(double x, double y, double z) {
    phone_motion = true;
    phone_sample = motion_from_acceleration(x, y, z);
}

EMSCRIPTEN_KEEPALIVE void walker_stop_phone_motion() { phone_motion = false; }

EMSCRIPTEN_KEEPALIVE u32 walker_tone_frequency() { return machine.tone_frequency; }
EMSCRIPTEN_KEEPALIVE u32 walker_tone_level() { return machine.tone_level; }

// The tone changes since the page last took them, oldest first; index past the count reads 0.
EMSCRIPTEN_KEEPALIVE int walker_tone_change_count() { return tone_change_count; }
EMSCRIPTEN_KEEPALIVE double walker_tone_change_seconds(int index) {
    return index >= 0 && index < tone_change_count ? tone_changes[index].device_seconds : 0.0;
}
EMSCRIPTEN_KEEPALIVE u32 walker_tone_change_frequency(int index) {
    return index >= 0 && index < tone_change_count ? tone_changes[index].frequency : 0;
}
EMSCRIPTEN_KEEPALIVE u32 walker_tone_change_level(int index) {
    return index >= 0 && index < tone_change_count ? tone_changes[index].level : 0;
}
EMSCRIPTEN_KEEPALIVE void walker_forget_tone_changes() { tone_change_count = 0; }
EMSCRIPTEN_KEEPALIVE u32 walker_today_steps() { return read_be32(machine, ram::today_steps); }
// 0 asleep, 1 awake with the display off, 2 display on.
EMSCRIPTEN_KEEPALIVE u32 walker_power_state() { return power_state(machine); }
EMSCRIPTEN_KEEPALIVE u32 walker_screen_state() { return ram_read(machine, ram::screen_state); }
EMSCRIPTEN_KEEPALIVE double walker_device_seconds() { return static_cast<double>(machine.now) / 32768.0; }
EMSCRIPTEN_KEEPALIVE u32 walker_watts() { return read_be16(machine, ram::watts); }
// The walker's clock as 0xHHMMSS in BCD, as the device keeps it.
EMSCRIPTEN_KEEPALIVE u32 walker_clock() {
    return static_cast<u32>(machine.clock_hour) << 16 | static_cast<u32>(machine.clock_minute) << 8 | machine.clock_second;
}
EMSCRIPTEN_KEEPALIVE int walker_is_registered() { return ram_bit(machine, ram::activity_flags, ACTIVITY_REGISTERED) ? 1 : 0; }
// 1 while the sound loop runs a melody or a beep: the page then hands its tone changes to the
// audio clock in short turns.
EMSCRIPTEN_KEEPALIVE int walker_is_sounding() { return machine.sound_running; }

// Real milliseconds until the walker's next quarter-second event, the only one that can
// redraw the screen or time out the display; the page sleeps that long when nothing feeds it.
EMSCRIPTEN_KEEPALIVE double walker_ms_to_next_quarter() {
    if (machine.next_quarter <= machine.now) return 0.0;
    return static_cast<double>(machine.next_quarter - machine.now) * 1000.0 / TICKS_PER_SECOND;
}

}  // extern "C"
