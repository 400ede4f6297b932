// How fast the firmware runs device time: device seconds per wall second for a blank walker
// asleep, a registered walker walking with the display off, and the same with the display
// kept on (four redraws a second), a walker trying to connect with no peer (the
// connection polls the receiver every tick), and a month of time away caught up as the window
// does it. The host calls firmware_tick in steps of `step_ms`.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/firmware_tick.h"
#include "firmware/ui/connect_screen.h"
#include "frontend/time_away.h"
#include "host/host_services.h"

namespace {

const std::vector<u8>& rom_image() {
    static const std::vector<u8> image = [] {
        std::vector<u8> bytes(49152, 0);
        std::string path = std::string(STEPWALKER_BUILD_DIR) + "/PWROM.bin";
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::fprintf(stderr, "bench_firmware: can't read %s\n", path.c_str());
            std::exit(1);
        }
        std::fclose(file);
        return bytes;
    }();
    return image;
}

std::unique_ptr<Machine> new_machine() {
    auto machine = std::make_unique<Machine>();
    install_host_services(*machine);
    machine->host = &machine->services;
    machine->rom_window = rom_image().data() + ROM_WINDOW_START;
    std::memset(machine->eeprom, 0xFF, sizeof machine->eeprom);
    return machine;
}

void write_record(Machine& machine, u16 address, const std::vector<u8>& bytes) {
    u8 sum = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        machine.eeprom[address + i] = bytes[i];
        sum = static_cast<u8>(sum + bytes[i]);
    }
    machine.eeprom[address + bytes.size()] = sum;
}

// A formatted walker registered to a peer with a companion walking (identity byte 91 = 3).
void format_registered_walker(Machine& machine) {
    for (u16 i = 0; i < 8; ++i) machine.eeprom[i] = device_read(machine, static_cast<u16>(0xBF98 + i));
    std::vector<u8> status(24, 0);
    status[23] = 0x24;
    write_record(machine, 0x0156, status);
    write_record(machine, 0x0256, status);
    std::vector<u8> identity(104, 0);
    identity[91] = 3;
    write_record(machine, 0x00ED, identity);
    write_record(machine, 0x01ED, identity);
    for (u32 a = 0xCE80; a <= 0xDBCB; ++a) machine.eeprom[a] = 0;
}

void run_device_seconds(Machine& machine, u64 seconds, u32 step_ms, bool keep_display_on) {
    u64 end = machine.now + seconds * 32768;
    while (machine.now < end) {
        // As a button press every few seconds would, without moving through the screens.
        if (keep_display_on) device_write(machine, ram::display_timeout, 60);
        firmware_tick(machine, step_ms);
    }
}

void report(benchmark::State& state, u64 device_seconds_per_iteration) {
    state.counters["device_s_per_s"] =
        benchmark::Counter(static_cast<double>(device_seconds_per_iteration), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BlankWalkerAsleepForADay(benchmark::State& state) {
    auto step_ms = static_cast<u32>(state.range(0));
    auto machine = new_machine();
    cold_boot(*machine);
    run_device_seconds(*machine, 100, 1000, false);  // display off at 60 s, asleep at 90 s
    for (auto _ : state) run_device_seconds(*machine, 86400, step_ms, false);
    report(state, 86400);
}

void walking(benchmark::State& state, bool display_on) {
    auto step_ms = static_cast<u32>(state.range(0));
    auto machine = new_machine();
    format_registered_walker(*machine);
    cold_boot(*machine);
    machine->motion_mode = 1;
    run_device_seconds(*machine, 100, 1000, display_on);
    for (auto _ : state) run_device_seconds(*machine, 3600, step_ms, display_on);
    report(state, 3600);
    state.counters["steps"] = static_cast<double>(read_be32(*machine, ram::lifetime_steps));
}

void BM_RegisteredWalkerWalkingAnHourDisplayOff(benchmark::State& state) { walking(state, false); }
void BM_RegisteredWalkerWalkingAnHourDisplayOn(benchmark::State& state) { walking(state, true); }

int nobody_there(void*) { return -1; }

// A connection with no peer gives up after 20 silences (about 2.5 s); Connect is pressed
// again at once, so the minute is spent connecting.
void BM_WalkerConnectingWithNoPeerForAMinute(benchmark::State& state) {
    auto step_ms = static_cast<u32>(state.range(0));
    auto machine = new_machine();
    cold_boot(*machine);
    machine->services.ir_receive = nobody_there;
    for (auto _ : state) {
        u64 end = machine->now + 60 * 32768;
        while (machine->now < end) {
            if (read_be16(*machine, ram::main_mode) != MODE_CONNECTION) start_connect(*machine);
            firmware_tick(*machine, step_ms);
        }
    }
    report(state, 60);
}

// Time away as the window catches it up when a walker is opened (frontend/time_away.h): a
// registered walker that fell asleep, left for 30 days. One iteration is the whole month.
void BM_RegisteredWalkerAwayForAMonth(benchmark::State& state) {
    constexpr u64 MONTH_MS = 30ull * 86400 * 1000;
    auto machine = new_machine();
    format_registered_walker(*machine);
    cold_boot(*machine);
    run_device_seconds(*machine, 200, 1000, false);  // asleep
    for (auto _ : state) {
        for (u64 run = 0; run < MONTH_MS;) run += run_time_away_slice(*machine, MONTH_MS - run);
    }
    report(state, MONTH_MS / 1000);
}

}  // namespace

// Steps of the host's calls: 16 ms (an interactive frame), 1 s and 1 min. Rates are per
// wall second (real time).
BENCHMARK(BM_BlankWalkerAsleepForADay)->Arg(16)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegisteredWalkerWalkingAnHourDisplayOff)->Arg(16)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegisteredWalkerWalkingAnHourDisplayOn)->Arg(16)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegisteredWalkerAwayForAMonth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkerConnectingWithNoPeerForAMinute)->Arg(16)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
