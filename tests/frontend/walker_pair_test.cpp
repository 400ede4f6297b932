// Two walkers meet in one process as the window lets them: the user chooses Connect on the
// walker on screen only, and the other walker gets to its Connect through its own menu.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/journal/walk_data.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/timing/power_states.h"
#include "firmware/ui/connect_screen.h"
#include "frontend/ir_buffers.h"
#include "frontend/walker_pair.h"
#include "support/built_pack.h"
#include "support/golden_frames.h"
#include "support/second_walker.h"
#include "support/test_machine.h"

namespace {

constexpr u32 FRAME_MS = 16;  // the window's loop turns about this often while walkers talk
constexpr u16 VISIT_RECORD = 0xCC00, VISIT_LENGTH = 548;

const ContentLibrary& library() { return built_pack().library; }

// The demo walker (Pipkin walking), or the second one (SASHA, Sprigtail walking), run for `ms` after its cold boot.
std::unique_ptr<Machine> walker(bool second, u32 ms = 300) {
    auto machine = make_test_machine();
    load_demo_walker(*machine);
    if (second) make_second_walker(machine->eeprom);
    cold_boot(*machine);
    for (u32 t = 0; t < ms; t += 100) firmware_tick(*machine, 100);
    return machine;
}

bool connecting(const Machine& m) { return read_be16(m, ram::main_mode) == MODE_CONNECTION; }

std::vector<u8> bytes_at(const Machine& m, u16 address, u16 count) { return {m.eeprom + address, m.eeprom + address + count}; }

void run_loop(WalkerMeeting& meeting, u32 ms) {
    for (u32 t = 0; t < ms && !meeting.finished(); t += FRAME_MS) meeting.run(FRAME_MS);
}

// The user's Connect on the walker on screen: centre opens the menu on Connect, centre again.
void choose_connect(Machine& own, WalkerMeeting& meeting) {
    for (int press = 0; press < 2 && !connecting(own); ++press) {
        own.buttons = HOST_BUTTON_CENTRE;
        run_loop(meeting, 200);
        own.buttons = 0;
        run_loop(meeting, 300);
    }
}

void expect_keeps_visit_of(const Machine& host, const Machine& visitor) {
    EXPECT_EQ(bytes_at(host, walk_data::partner_history, VISIT_LENGTH), bytes_at(visitor, VISIT_RECORD, VISIT_LENGTH));
}

struct OtherWalkerCase {
    const char* name;
    u32 run_before_ms;           // how long it ran alone: long enough and it sleeps
    void (*prepare)(Machine&);   // where its user left it
};

class MeetingFromAnyScreen : public ::testing::TestWithParam<OtherWalkerCase> {};

// The other walker is asleep, on the menu's last item, or in its settings: its own buttons
// bring it to Connect once the walker on screen advertises; both keep the other's visit.
TEST_P(MeetingFromAnyScreen, BothWalkersKeepTheOthersVisit) {
    const OtherWalkerCase& c = GetParam();
    auto own = walker(false);
    auto other = walker(true, c.run_before_ms);
    if (c.prepare) c.prepare(*other);
    EXPECT_EQ(power_state(*other) == POWER_ASLEEP, std::string(c.name) == "asleep");
    const std::vector<u8> own_visit = bytes_at(*own, VISIT_RECORD, VISIT_LENGTH);
    const std::vector<u8> other_visit = bytes_at(*other, VISIT_RECORD, VISIT_LENGTH);

    WalkerMeeting meeting(*own, *other, &library());
    run_loop(meeting, 3000);
    ASSERT_FALSE(meeting.finished());
    EXPECT_FALSE(connecting(*other)) << "the other walker waits for this one";
    EXPECT_EQ(meeting.status_line(), "Choose Connect on the walker (57 s left)");

    choose_connect(*own, meeting);
    run_loop(meeting, 30000);
    ASSERT_TRUE(meeting.finished());
    EXPECT_TRUE(meeting.outcome().met) << meeting.outcome().words;
    EXPECT_EQ(meeting.outcome().words, "SASHA's Sprigtail and your Pipkin visited each other");
    expect_keeps_visit_of(*own, *other);
    expect_keeps_visit_of(*other, *own);
    EXPECT_EQ(bytes_at(*own, VISIT_RECORD, VISIT_LENGTH), own_visit) << "its own record is what it sent";
    EXPECT_EQ(bytes_at(*other, VISIT_RECORD, VISIT_LENGTH), other_visit);
    EXPECT_EQ(screen_state(*own), screen::peer_visit);
    EXPECT_EQ(screen_state(*other), screen::peer_visit);
}

INSTANTIATE_TEST_SUITE_P(
    OtherWalker, MeetingFromAnyScreen,
    ::testing::Values(OtherWalkerCase{"home", 300, nullptr},
                      OtherWalkerCase{"asleep", 400000, nullptr},
                      OtherWalkerCase{"menu_on_settings", 300,
                                      [](Machine& m) {
                                          set_screen_state(m, screen::menu);
                                          device_write(m, ram::menu_cursor, 5);
                                      }}),
    [](const ::testing::TestParamInfo<OtherWalkerCase>& info) { return std::string(info.param.name); });

TEST(WalkerMeeting, TwoWalkersThatMetBeforeAreRefused) {
    auto own = walker(false);
    auto other = walker(true);
    for (int time = 0; time < 2; ++time) {
        WalkerMeeting meeting(*own, *other, &library());
        choose_connect(*own, meeting);
        run_loop(meeting, 30000);
        ASSERT_TRUE(meeting.finished());
        if (time == 0) {
            EXPECT_TRUE(meeting.outcome().met);
            for (int i = 0; i < 1500; ++i) meeting.run(FRAME_MS);  // the visit's screens end
            go_home(*own);
            go_home(*other);
        } else {
            EXPECT_FALSE(meeting.outcome().met);
            EXPECT_EQ(meeting.outcome().words, "these two walkers have met before");
        }
    }
}

TEST(WalkerMeeting, NoConnectOnThisWalkerLeavesBothAsTheyWere) {
    auto own = walker(false);
    auto other = walker(true);
    WalkerMeeting meeting(*own, *other, &library(), 4000);
    run_loop(meeting, 6000);
    ASSERT_TRUE(meeting.finished());
    EXPECT_FALSE(meeting.outcome().met);
    EXPECT_EQ(meeting.outcome().words, "Connect wasn't chosen on this walker within 4 s");
    EXPECT_FALSE(connecting(*other));
    EXPECT_EQ(other->buttons, 0) << "no button of the other walker is left held";
}

// Dropped halfway (the window closed, Escape): each walker gives up as after a broken
// connection, walks on, and has its own infrared slots back.
TEST(WalkerMeeting, AMeetingDroppedHalfwayLeavesBothToTimeOut) {
    auto own = walker(false);
    auto other = walker(true);
    other->services.ir_send = nullptr;
    other->services.ir_receive = nullptr;
    auto* const own_send = own->services.ir_send;
    {
        WalkerMeeting meeting(*own, *other, &library());
        start_connect(*own);
        for (int i = 0; i < 200 && !connecting(*other); ++i) meeting.run(FRAME_MS);
        ASSERT_TRUE(connecting(*own) && connecting(*other));
        meeting.run(100);
        ASSERT_FALSE(meeting.finished());
    }
    EXPECT_EQ(own->services.ir_send, own_send);
    EXPECT_EQ(other->services.ir_send, nullptr);
    for (int i = 0; i < 600 && connecting(*own); ++i) firmware_tick(*own, FRAME_MS);
    run_until_connection_ends(*other);
    EXPECT_FALSE(connecting(*own));
    EXPECT_FALSE(connecting(*other));
    EXPECT_EQ(read_be16(*other, ram::main_mode), MODE_WALKING);
}

}  // namespace
