/*
 * Carries infrared bytes between two machines, or between one machine and a peer on a pipe. Each
 * step ticks the firmware and then collects what it sent. The pipe gets step as its callback, and
 * run_ms and press_centre use that same step.
 */
#include "support/ir_wiring.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "firmware/firmware_tick.h"
#include "firmware/timing/cold_boot.h"
#include "support/golden_frames.h"
#include "support/test_machine.h"

std::vector<EepromRun> demo_walker_writes() {
    std::ifstream file(build_path("demo-walker.writes"));
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<EepromRun> runs;
    std::string error;
    EXPECT_TRUE(file && parse_eeprom_writes(text.str(), runs, error)) << "demo-walker.writes: " << error;
    return runs;
}

void run_wired_pair(Machine& a, Machine& b, u32 ms, u32 step_ms) {
    // Time is rounded up to whole turns: 25 ms in steps of 10 runs both machines for 30 ms.
    // step_ms must not be 0.
    for (u32 t = 0; t < ms; t += step_ms) {
        firmware_tick(a, step_ms);
        give_ir_bytes(b, take_ir_bytes(a));
        firmware_tick(b, step_ms);
        give_ir_bytes(a, take_ir_bytes(b));
    }
}

// The pipe's callback captures this, so the object must stay at its address; pass it around by
// unique_ptr, as piped_demo_walker does.
PipedWalker::PipedWalker(std::unique_ptr<Machine> walker, ConnectionId peer_random)
    : machine(std::move(walker)), pipe([this] { step(); }, 10), peer(pipe, peer_random) {
    wire_ir_in_memory(*machine);
}

void PipedWalker::step() {
    give_ir_bytes(*machine, pipe.take_for_walker());
    firmware_tick(*machine, 10);
    pipe.deliver_from_walker(take_ir_bytes(*machine));
}

void PipedWalker::run_ms(u32 ms) {
    for (u32 t = 0; t < ms; t += 10) step();
}

void PipedWalker::press_centre() {
    machine->buttons = HOST_BUTTON_CENTRE;
    step();
    machine->buttons = 0;
}

std::unique_ptr<PipedWalker> piped_demo_walker() {
    auto machine = make_test_machine();
    load_demo_walker(*machine);
    cold_boot(*machine);
    auto walker = std::make_unique<PipedWalker>(std::move(machine));
    walker->run_ms(300);
    return walker;
}
