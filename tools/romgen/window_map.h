// The map of the ROM asset window (device addresses 0xBAC6–0xBFFF): every area the
// firmware reads, its size, its meaning and the asset text it is made from.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint16_t WINDOW_START = 0xBAC6;
constexpr std::size_t WINDOW_SIZE = 1338;
constexpr std::size_t ROM_SIZE = 49152;

enum class AreaContent {
    unused,                  // stays zero; nothing reads it
    kept_zero,               // stays zero on purpose (the meaning says why)
    bytes,                   // exactly `size` numbers in [min, max]; negative ones as two's complement
    byte_rows,               // rows of `width` numbers in [min, max], a row every `stride` bytes
    note_periods,            // the note table: "NAME PERIOD" lines
    picture,                 // pixel art of width × height
    font,                    // the 3-column font
    event_script_addresses,  // filled from the scripts' placement, big-endian device addresses
    event_script_records,    // the scripts of [event 1]–[event 7]
    sine_table,              // 48 signed 16-bit big-endian entries, checked against the rule
    display_script,          // contrast base, controller commands, end marker 0xFE
    peak_candidates,         // ten distinct candidates 0–9 in order of preference
    zero_text,               // a quoted text of font characters, ended by a 0 byte
    signature,               // eight numbers, neither all 0x00 nor all 0xFF
    sound,                   // sound records
};

struct WindowArea {
    std::uint16_t address;
    std::uint16_t size;  // bytes the area takes (the most it may take for texts, scripts and sounds)
    AreaContent content;
    const char* meaning;
    const char* file = nullptr;  // under the asset folder
    const char* section = nullptr;
    long min = 0;
    long max = 255;
    int width = 0;   // picture width, or numbers per row
    int height = 0;  // picture height
    int stride = 0;  // bytes from one row to the next
};

extern const WindowArea WINDOW_MAP[];
extern const std::size_t WINDOW_MAP_SIZE;
