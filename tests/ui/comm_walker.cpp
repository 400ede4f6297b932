#include "comm_walker.h"

#include <cstring>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/timing/cold_boot.h"
#include "support/test_machine.h"

namespace {

constexpr u16 VISITOR_WALK = 0xF400, VISITOR_NAME = 0xF580;
constexpr u16 CREATURE_WALK = 0x9A7E, CREATURE_NAMES = 0xA4FE;
constexpr int TICKS_PER_REDRAW_AT_MOST = 100;  // a redraw comes every 250 ms

void copy_eeprom(Machine& machine, u16 from, u16 to, u16 count) { std::memmove(machine.eeprom + to, machine.eeprom + from, count); }

// What a peer's visit leaves: the visitor's companion (here the route's first creature) and
// its name. What the special gift and the special creature leave, as the catch store and the
// special gift store them.
void store_peer_pictures(Machine& machine) {
    copy_eeprom(machine, CREATURE_WALK, VISITOR_WALK, 384);
    copy_eeprom(machine, CREATURE_NAMES, VISITOR_NAME, 320);
    copy_eeprom(machine, 0xBF08, 0xBA44, 16);
    copy_eeprom(machine, 0xBF18, 0xBA54, 44);
    copy_eeprom(machine, 0xBF7C, 0xBA80, 368);
    copy_eeprom(machine, 0xC6FC, 0xBC00, 320);
    machine.eeprom[0xBD46] = 0x01;  // the special gift's id
    machine.eeprom[0xBD47] = 0x2C;
    copy_eeprom(machine, 0xCA3C, 0xBD48, 384);
}

}  // namespace

void CommWalker::SetUp() {
    machine = make_test_machine();
    ASSERT_NO_FATAL_FAILURE(load_demo_walker(m()));
    store_peer_pictures(m());
    cold_boot(m());
    run_ms(500);
}

void CommWalker::use_blank_walker() {
    machine = make_test_machine();
    cold_boot(m());
    run_ms(500);
}

u8 CommWalker::get(u16 address) const { return ram_read(*machine, address); }
void CommWalker::set(u16 address, u8 value) { device_write(*machine, address, value); }
u8 CommWalker::state() const { return get(ram::screen_state); }

void CommWalker::end_connection_into(u8 state, u8 sub, std::initializer_list<u8> vars, u8 result) {
    // Just after a redraw, so that the screen's first button check comes before its first
    // redraw, in a tick of its own.
    next_redraw();
    set(ram::screen_state, state);
    set(ram::screen_sub, sub);
    set(ram::screen_step, 0);
    u16 at = ram::screen_vars;
    for (u8 value : vars) set(at++, value);
    set(ram::ir_result, result);
    set(ram::sample_index, 0);
    write_be16(m(), ram::previous_mode, MODE_CONNECTION);
    write_be16(m(), ram::main_mode, MODE_WALKING);
}

Frame CommWalker::next_redraw() {
    u8 redraws = get(ram::frame_count);
    for (int tick = 0; tick < TICKS_PER_REDRAW_AT_MOST && get(ram::frame_count) == redraws; ++tick) firmware_tick(m(), 10);
    EXPECT_NE(get(ram::frame_count), redraws) << "no redraw within a second";
    Frame frame{};
    std::memcpy(frame.data(), m().frame, FRAME_SIZE);
    return frame;
}

Frame CommWalker::redraw_number(int n) {
    Frame frame{};
    for (int i = 0; i < n; ++i) frame = next_redraw();
    return frame;
}

void CommWalker::run_ms(int ms) {
    for (int t = 0; t < ms; t += 10) firmware_tick(m(), 10);
}
