#include "fuzz/fuzz_targets.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/infrared/connection_loop.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/connect_screen.h"
#include "host/command_line.h"
#include "host/input_script.h"
#include "host/ir_link.h"
#include "frontend/state_check.h"
#include "support/ir_wiring.h"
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

// Record flags of the infrared stream (see fuzz_ir_stream).
constexpr u8 IR_GAP_MASK = 0x3F;
constexpr u8 IR_STAMP_ID = 0x40;
constexpr u8 IR_SEAL = 0x80;
constexpr u32 IR_POLL_MS = 10;
constexpr u32 IR_END_LIMIT_MS = 60000;  // silence in which any connection must have ended
constexpr u32 IR_AFTER_END_MS = 1000;

bool in_connection(const Machine& machine) { return read_be16(machine, ram::main_mode) == MODE_CONNECTION; }

// Turns a plain packet into wire bytes of the running connection: its id in the header,
// (when sealing) a matching checksum, then the wire transform.
std::vector<u8> stamp_burst(std::vector<u8> burst, const ConnectionId& id, bool seal) {
    if (burst.size() >= ir::HEADER_LENGTH)
        for (std::size_t i = 0; i < id.size(); ++i) burst[ir::OFFSET_CONN_ID + i] = id[i];
    if (seal && burst.size() >= ir::OFFSET_CHECKSUM + 2) {
        u16 sum = ir::checksum(burst.data(), burst.size());
        burst[ir::OFFSET_CHECKSUM] = static_cast<u8>(sum & 0xFF);
        burst[ir::OFFSET_CHECKSUM + 1] = static_cast<u8>(sum >> 8);
    }
    for (u8& byte : burst) byte ^= ir::WIRE_XOR;
    return burst;
}

void poll_walker(Machine& machine) {
    firmware_tick(machine, IR_POLL_MS);
    take_ir_bytes(machine);  // the walker's replies go nowhere: the fuzz bytes are the peer
}

}  // namespace

void fuzz_save_state(const u8* bytes, std::size_t count) {
    auto machine = make_test_machine();
    std::memcpy(machine->eeprom, demo_image().data(), EEPROM_SIZE);
    // Whatever image the state names, its fields alone decide whether it runs here.
    if (check_state_fields(bytes, count).verdict != StateVerdict::usable) return;
    restore_state(*machine, bytes);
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

// Layout: records of a control byte, a length byte and that many bytes. Control bits 0–5 are
// the number of empty 10 ms polls after the burst (at least one, so bursts stay apart); bit 7
// seals the burst as a packet of the connection (id, checksum, wire transform); bit 6 alone
// stamps the id and applies the wire transform but keeps the checksum as given; with neither
// the bytes go out as they stand.
void fuzz_ir_stream(const u8* bytes, std::size_t count) {
    std::unique_ptr<PipedWalker> walker = piped_demo_walker();
    Machine& machine = *walker->machine;
    start_connect(machine);
    if (!walker->peer.connect(2000).get() || ram_read(machine, ram::ir_link_state) != LINK_RESPONDER)
        __builtin_trap();  // the demo walker must always accept the peer
    // The peer is done: from here on the machine is stepped directly.
    take_ir_bytes(machine);
    for (std::size_t at = 0; at + 2 <= count && in_connection(machine);) {
        u8 control = bytes[at];
        std::size_t length = std::min<std::size_t>(bytes[at + 1], count - at - 2);
        std::vector<u8> burst(bytes + at + 2, bytes + at + 2 + length);
        at += 2 + length;
        if (control & (IR_SEAL | IR_STAMP_ID)) burst = stamp_burst(std::move(burst), walker->peer.connection_id(), control & IR_SEAL);
        give_ir_bytes(machine, burst);
        for (u32 poll = 0; poll < 1u + (control & IR_GAP_MASK); ++poll) poll_walker(machine);
    }
    u32 silent_ms = 0;
    for (; in_connection(machine) && silent_ms < IR_END_LIMIT_MS; silent_ms += IR_POLL_MS) poll_walker(machine);
    if (in_connection(machine)) __builtin_trap();  // a connection left in silence must end
    for (u32 ms = 0; ms < IR_AFTER_END_MS; ms += IR_POLL_MS) poll_walker(machine);
}
