// The infrared link between two tabs, through the page's calls: what the page's walker sends
// after a turn goes to the other tab's walker, and what that one sends arrives here; two
// walkers whose users choose Connect meet as two desktop programs do over UDP.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "firmware/firmware_tick.h"
#include "firmware/journal/walk_data.h"
#include "firmware/timing/cold_boot.h"
#include "frontend/ir_buffers.h"
#include "support/second_walker.h"
#include "web/page_fixture.h"

namespace {

constexpr u32 TURN_MS = 10;
constexpr u16 VISIT_RECORD = 0xCC00;  // what a walker hands a walker it meets

// The walker of the other tab: our second walker (another owner, another pal), booted.
std::unique_ptr<Machine> other_tab_walker() {
    auto walker = make_test_machine();
    load_demo_walker(*walker);
    make_second_walker(walker->eeprom);
    cold_boot(*walker);
    wire_ir_to_buffers(*walker);
    firmware_tick(*walker, 300);
    return walker;
}

std::vector<u8> bytes_of(const u8* eeprom, u16 at, u16 count) { return {eeprom + at, eeprom + at + count}; }

// One turn of each tab; each posts what its walker sent, and the other tab takes it in.
void turn_both(Machine& other, u8 page_buttons, u8 other_buttons) {
    walker_set_buttons(page_buttons);
    walker_run_real_time(TURN_MS);
    const u32 sent = walker_link_take();
    give_ir_bytes(other, std::vector<u8>(walker_link_buffer(), walker_link_buffer() + sent));
    other.buttons = other_buttons;
    firmware_tick(other, TURN_MS);
    const std::vector<u8> burst = take_ir_bytes(other);
    std::copy(burst.begin(), burst.end(), walker_link_buffer());
    walker_link_arrive(static_cast<u32>(burst.size()));
}

// The users press the centre button twice, at 1 s and 2 s (the menu opens on Connect, then
// connects), the other a little later; both walkers end with the other's visit.
TEST(TabLink, TwoWalkersWhoseUsersChooseConnectMeet) {
    install_open_rom();
    put_demo_walker();
    walker_boot(0);
    const std::vector<u8> page_visit = bytes_of(walker_eeprom(), VISIT_RECORD, walk_data::partner_record_length);
    std::unique_ptr<Machine> other = other_tab_walker();
    const std::vector<u8> other_visit = bytes_of(other->eeprom, VISIT_RECORD, walk_data::partner_record_length);

    auto pressed = [](u32 ms, u32 first, u32 second) {
        return (ms >= first && ms < first + 200) || (ms >= second && ms < second + 200) ? HOST_BUTTON_CENTRE : 0;
    };
    for (u32 ms = 0; ms < 11000; ms += TURN_MS) turn_both(*other, pressed(ms, 1000, 2000), pressed(ms, 1000, 2400));

    EXPECT_EQ(bytes_of(walker_eeprom(), walk_data::partner_history, walk_data::partner_record_length), other_visit)
        << "the page's walker keeps the other's visit";
    EXPECT_EQ(bytes_of(other->eeprom, walk_data::partner_history, walk_data::partner_record_length), page_visit)
        << "the other walker keeps the page's";
}

// Light reaches a walker only while it listens: not before Connect, and not while the page's
// own peer talks to it.
TEST(TabLink, AWalkerHearsTheOtherTabOnlyWhileItConnects) {
    install_open_rom();
    hand_in_pack();
    put_demo_walker();
    walker_boot(0);
    run_seconds(1);
    walker_link_buffer()[0] = 0xAA;
    EXPECT_EQ(walker_is_connecting(), 0);
    EXPECT_EQ(walker_link_arrive(1), 0) << "not connecting";

    for (int press = 0; press < 2; ++press) {
        walker_set_buttons(HOST_BUTTON_CENTRE);
        run_seconds(0.2);
        walker_set_buttons(0);
        run_seconds(0.2);
    }
    ASSERT_EQ(walker_is_connecting(), 1);
    EXPECT_GT(walker_link_take(), 0u) << "its advertisement";
    EXPECT_EQ(walker_link_arrive(1), 1);
    EXPECT_EQ(walker_link_arrive(0), 0) << "an empty burst";
    EXPECT_EQ(walker_link_arrive(IR_RX_CAPACITY + 1), 0) << "more than the walker can take";

    ASSERT_EQ(walker_peer_start(PEER_BRING_BACK, 0, 0, 0, 0x13572468, 0), 1);
    EXPECT_EQ(walker_link_arrive(1), 0) << "the page's peer holds the port";
    walker_peer_drop();
}

}  // namespace
