#include "fuzz/fuzz_targets.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "firmware/timing/cold_boot.h"
#include "firmware/firmware_tick.h"
#include "host/command_line.h"
#include "host/input_script.h"
#include "host/ir_link.h"
#include "host/save_state.h"
#include "support/test_machine.h"

namespace {

constexpr u32 STEP_MS = 50;
constexpr int STATE_RUN_STEPS = 60;  // three device seconds
constexpr u32 SCRIPT_STEP_MS = 10;
constexpr u64 SCRIPT_RUN_MS = 120000;

// A freshly formatted walker, the image every restored state is checked against.
const std::vector<u8>& formatted_image() {
    static const std::vector<u8> image = [] {
        auto machine = make_test_machine();
        cold_boot(*machine);
        return std::vector<u8>(machine->eeprom, machine->eeprom + EEPROM_SIZE);
    }();
    return image;
}

// Our content pack's demo walker: registered, with a companion, route and holdings.
const std::vector<u8>& demo_image() {
    static const std::vector<u8> image = [] {
        std::vector<u8> bytes(EEPROM_SIZE, 0xFF);
        if (std::FILE* file = std::fopen(build_path("demo-walker.bin").c_str(), "rb")) {
            std::size_t ignored = std::fread(bytes.data(), 1, bytes.size(), file);
            (void)ignored;
            std::fclose(file);
        }
        return bytes;
    }();
    return image;
}

// Button bits and motion mode from one byte: bits 0–2 the three buttons, bits 3–4 the motion.
void apply_input_byte(Machine& machine, u8 byte) {
    machine.buttons = static_cast<u8>(((byte & 1) ? HOST_BUTTON_CENTRE : 0) | ((byte & 2) ? HOST_BUTTON_LEFT : 0) |
                                      ((byte & 4) ? HOST_BUTTON_RIGHT : 0));
    machine.motion_mode = (byte >> 3) % 3;
}

}  // namespace

void fuzz_save_state(const u8* bytes, std::size_t count) {
    auto machine = make_test_machine();
    std::memcpy(machine->eeprom, demo_image().data(), EEPROM_SIZE);
    StateVerdict verdict = check_state(bytes, count, machine->eeprom);
    // A state of another image is still worth running: read its core alone, as an older state.
    if (verdict == StateVerdict::other_eeprom) verdict = check_state(bytes, state_length(), machine->eeprom);
    if (verdict != StateVerdict::usable) return;
    load_state(*machine, bytes);
    for (int step = 0; step < STATE_RUN_STEPS; ++step) {
        apply_input_byte(*machine, static_cast<u8>(step * 37));
        firmware_tick(*machine, STEP_MS);
    }
}

// Layout: byte 0 picks the base image (blank, formatted, demo walker); byte 1 is the number of
// input bytes that follow (one per 50 ms step); the rest are patches: address (two bytes,
// big-endian), length (one byte), then that many bytes.
void fuzz_eeprom_image(const u8* bytes, std::size_t count) {
    if (count < 2) return;
    auto machine = make_test_machine();
    switch (bytes[0] % 3) {
    case 1: std::memcpy(machine->eeprom, formatted_image().data(), EEPROM_SIZE); break;
    case 2: std::memcpy(machine->eeprom, demo_image().data(), EEPROM_SIZE); break;
    default: break;  // blank
    }
    std::size_t inputs = std::min<std::size_t>(bytes[1], count - 2);
    const u8* input = bytes + 2;
    for (std::size_t at = 2 + inputs; at + 3 <= count;) {
        u32 address = (u32{bytes[at]} << 8) | bytes[at + 1];
        std::size_t length = std::min<std::size_t>(bytes[at + 2], count - at - 3);
        for (std::size_t i = 0; i < length; ++i) machine->eeprom[(address + i) & 0xFFFF] = bytes[at + 3 + i];
        at += 3 + length;
    }
    cold_boot(*machine);
    for (std::size_t step = 0; step < inputs + 20; ++step) {
        apply_input_byte(*machine, step < inputs ? input[step] : 0);
        firmware_tick(*machine, STEP_MS);
    }
}

void fuzz_input_script(const u8* bytes, std::size_t count) {
    auto machine = make_test_machine();
    InputScript script = start_input_script(std::string(reinterpret_cast<const char*>(bytes), count));
    for (u64 clock_ms = 0; clock_ms < SCRIPT_RUN_MS; clock_ms += SCRIPT_STEP_MS) {
        apply_due_script_entries(script, *machine, clock_ms);
        if ((machine->buttons & ~(HOST_BUTTON_CENTRE | HOST_BUTTON_LEFT | HOST_BUTTON_RIGHT)) != 0 ||
            machine->motion_mode < 0 || machine->motion_mode > 2)
            __builtin_trap();  // the script may only ever set the three buttons and a motion mode
    }
}

void fuzz_command_line(const u8* bytes, std::size_t count) {
    std::vector<std::string> arguments{"stepwalker"};
    std::string current;
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(bytes[i]));
        }
    }
    if (!current.empty()) arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    CommandLine options = parse_command_line(static_cast<int>(argv.size()), argv.data());

    window_scale_is_usable(options.scale);
    if (options.ir_link) {
        int listen_port = 0, peer_port = 0;
        std::string host;
        if (parse_ir_link_value(*options.ir_link, listen_port, host, peer_port) &&
            (listen_port < 1 || listen_port > 65535 || peer_port < 1 || peer_port > 65535 || host.empty() ||
             host.size() > 255 || host.find(':') != std::string::npos))
            __builtin_trap();  // a value that reached the link must be one it can use
    }
    if (std::FILE* sink = std::fopen("/dev/null", "w")) {
        print_usage(sink, argv[0]);
        std::fclose(sink);
    }
}
