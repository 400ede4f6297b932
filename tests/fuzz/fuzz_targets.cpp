#include "fuzz/fuzz_targets.h"

#include <nlohmann/json.hpp>

#include <array>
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
#include "frontend/state_check.h"
#include "host/command_line.h"
#include "host/input_script.h"
#include "host/ir_link.h"
#include "host/pack_folder.h"
#include "host/save_state.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"
#include "tools/inspect/image_view.h"
#include "tools/inspect/inspect_walker.h"
#include "tools/inspect/pack_names.h"
#include "tools/inspect/picture_sheet.h"
#include "tools/inspect/report_json.h"
#include "tools/inspect/report_text.h"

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

namespace {

// Byte 0 of the inspector's input.
constexpr u8 INSPECT_BASE_MASK = 0x03;
constexpr u8 INSPECT_WITH_STATE = 0x04;
constexpr u8 INSPECT_STALE_TRAILER = 0x08;
constexpr u8 INSPECT_NO_TRAILER = 0x10;
constexpr u8 INSPECT_CUT_SHORT = 0x20;
constexpr u8 INSPECT_ONE_LONGER = 0x40;
constexpr u8 INSPECT_NO_ROM = 0x80;
constexpr int INSPECT_WALK_STEPS = 1200;  // a minute in 50 ms steps

// A base image and the state of that walker running: what the program would leave on disk.
struct SavedPair {
    std::vector<u8> image;  // the image as the base is, before any start
    std::vector<u8> running_image;
    std::vector<u8> state;
};

const SavedPair& saved_pair(u8 base) {
    static const std::array<SavedPair, 4> pairs = [] {
        std::array<SavedPair, 4> made;
        for (u8 k = 0; k < 4; ++k) {
            auto machine = make_test_machine();
            if (k == 1) std::memcpy(machine->eeprom, formatted_image().data(), EEPROM_SIZE);
            if (k >= 2) std::memcpy(machine->eeprom, demo_image().data(), EEPROM_SIZE);
            made[k].image.assign(machine->eeprom, machine->eeprom + EEPROM_SIZE);
            cold_boot(*machine);
            machine->motion_mode = 1;
            for (int step = 0; k == 3 && step < INSPECT_WALK_STEPS; ++step) firmware_tick(*machine, STEP_MS);
            made[k].running_image.assign(machine->eeprom, machine->eeprom + EEPROM_SIZE);
            made[k].state = state_file_bytes(*machine);
            if (k == 3) made[k].image = made[k].running_image;
        }
        return made;
    }();
    return pairs[base];
}

// The names of the pack packgen built (none when it can't be read: the report is made all the same).
const ContentLibrary& built_library() {
    static const ContentLibrary library = [] {
        ContentLibrary loaded;
        std::string ignored;
        load_content_library(STEPWALKER_BUILD_DIR, loaded, ignored);
        return loaded;
    }();
    return library;
}

const RomSignature& open_rom() {
    static const RomSignature rom = [] {
        RomSignature found;
        std::string error;
        if (!find_rom_signature(build_path("PWROM.bin"), found, error)) __builtin_trap();  // the generated ROM
        return found;
    }();
    return rom;
}

// The state's trailer names the image as it is now (as the program writes it at every save).
std::vector<u8> resealed(const std::vector<u8>& state, const std::vector<u8>& image) {
    if (state.size() < state_length()) return state;
    auto scratch = make_test_machine();
    std::vector<u8> core(state.begin(), state.begin() + static_cast<long>(state_length()));
    transfer_state(StateDirection::buffer_to_machine, core.data(), *scratch);
    std::memcpy(scratch->eeprom, image.data(), EEPROM_SIZE);
    return state_file_bytes(*scratch);
}

}  // namespace

void fuzz_inspector(const u8* bytes, std::size_t count) {
    if (count < 2) return;
    const u8 layout = bytes[0];
    const SavedPair& pair = saved_pair(layout & INSPECT_BASE_MASK);
    const bool with_state = (layout & INSPECT_WITH_STATE) != 0;
    std::vector<u8> image = with_state ? pair.running_image : pair.image;
    std::vector<u8> state = pair.state;
    for (std::size_t at = 2; at + 4 <= count;) {
        std::vector<u8>& target = (bytes[at] & 1) ? state : image;
        u32 address = (u32{bytes[at + 1]} << 8) | bytes[at + 2];
        std::size_t length = std::min<std::size_t>(bytes[at + 3], count - at - 4);
        for (std::size_t i = 0; i < length; ++i) target[(address + i) % target.size()] = bytes[at + 4 + i];
        at += 4 + length;
    }
    if (!(layout & INSPECT_STALE_TRAILER)) state = resealed(state, image);
    if (layout & INSPECT_NO_TRAILER) state.resize(std::min(state.size(), state_length()));

    WalkerFiles files;
    std::size_t length = (layout & INSPECT_CUT_SHORT) ? std::size_t{bytes[1]} * 256 : EEPROM_SIZE;
    std::copy(image.begin(), image.begin() + static_cast<long>(length), files.eeprom.begin());
    files.facts.path = "walker.bin";
    files.facts.bytes_read = length;
    files.facts.longer_than_eeprom = (layout & INSPECT_ONE_LONGER) != 0;
    files.state_path = "walker.bin.state";
    if (with_state) {
        files.state_file = WalkerFiles::StateFile::read;
        files.state = state;
    }
    RomSignature no_rom;
    no_rom.source = "no ROM found";
    WalkerReport report = inspect_walker(files, (layout & INSPECT_NO_ROM) ? no_rom : open_rom());
    name_from_library(report, built_library(), "library.txt");

    if (report.journal.size() > 23 || report.partners.size() > 10) __builtin_trap();
    if (text_report(report).empty()) __builtin_trap();
    if (nlohmann::json::parse(json_report(report), nullptr, false).is_discarded()) __builtin_trap();  // the JSON is JSON
    // Drawn in memory: encoding the PNG is the library's work, and would take most of the time.
    LabelledSheet sheet = picture_sheet(ImageView(files.eeprom.data()), report);
    if (sheet.width() <= 0 || sheet.height() <= 0) __builtin_trap();
}
