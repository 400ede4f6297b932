// A peer puts the demo walker into the factory tests (0xF0 with each mode byte, 0xFE) and a
// tester presses the buttons the self-test asks for: a sound walker reaches "OK", a broken one
// stops at its "NG", and the EEPROM check leaves every byte it wrote as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/connect_screen.h"
#include "firmware/ui/factory_test_screens.h"
#include "frontend/peer_actions.h"
#include "host/pack_folder.h"
#include "support/golden_frames.h"
#include "support/ir_wiring.h"
#include "support/piped_walker_test.h"
#include "support/second_walker.h"
#include "support/test_machine.h"

namespace {

constexpr u16 OWNER = 0x0083, SCRIPT = 0x00AC, LIMITS = 0x0008;

// An EEPROM whose cells in [first, first + count) keep what they hold, whatever is written.
struct StuckCells {
    static inline void (*pass_on)(void*, u16, const u8*, u16) = nullptr;
    static inline u16 first = 0, count = 0;
    static void write(void* user, u16 address, const u8* source, u16 length) {
        for (u16 i = 0; i < length; ++i) {
            u16 at = static_cast<u16>(address + i);
            if (static_cast<u16>(at - first) >= count) pass_on(user, at, source + i, 1);
        }
    }
    static void install(Machine& m, u16 from, u16 cells) {
        pass_on = m.services.eeprom_write;
        first = from;
        count = cells;
        m.services.eeprom_write = write;
    }
};

class FactoryTest : public PipedWalkerTest {
protected:
    u8 step() const { return ram_read(*m, self_test_ram::step); }
    u8 state() const { return screen_state(*m); }
    Frame frame() const {
        Frame f{};
        std::copy(m->frame, m->frame + FRAME_SIZE, f.begin());
        return f;
    }

    // The set-up of 0xF0: the walker's own owner record and display script, test limits, mode.
    std::vector<u8> setup(u8 mode, bool other_script = false) const {
        std::vector<u8> payload = eeprom_bytes_of(m->eeprom, OWNER, 40);
        std::vector<u8> script = eeprom_bytes_of(m->eeprom, SCRIPT, 64);
        if (other_script) script[5] ^= 0x40;
        payload.insert(payload.end(), script.begin(), script.end());
        std::vector<u8> limits = eeprom_bytes_of(m->eeprom, LIMITS, 8);
        payload.insert(payload.end(), limits.begin(), limits.end());
        payload.push_back(mode);
        return payload;
    }
    void start_self_test(u8 mode, bool other_script = false) {
        start_connect(*m);
        ASSERT_TRUE(walker->peer.connect(2000).get());
        std::optional<std::vector<u8>> owner = walker->peer.factory_setup(setup(mode, other_script)).get();
        ASSERT_TRUE(owner);
        EXPECT_EQ(*owner, eeprom_bytes_of(m->eeprom, OWNER, 40));
        walker->peer.end();
        walker->run_ms(100);
    }
    void press(u8 button) {
        m->buttons = button;
        walker->run_ms(150);
        m->buttons = 0;
        walker->run_ms(150);
    }
    // The tester looks at each pattern for a good second, then presses what it asks for.
    void press_through_buttons_check() {
        for (int pattern = 1; pattern <= 6; ++pattern) {
            walker->run_ms(1300);
            press(pattern % 2 ? HOST_BUTTON_CENTRE : HOST_BUTTON_RIGHT);
        }
        press(HOST_BUTTON_LEFT);
        press(HOST_BUTTON_CENTRE);
        press(HOST_BUTTON_RIGHT);
    }
    void run_until_step(u8 wanted, u32 ms) {
        for (u32 t = 0; t < ms && step() != wanted; t += 10) walker->run_ms(10);
    }
};

TEST_F(FactoryTest, SoundWalkerReachesOkAndItsEepromIsBack) {
    std::vector<u8> before(m->eeprom, m->eeprom + EEPROM_SIZE);
    ASSERT_NO_FATAL_FAILURE(start_self_test(0));
    ASSERT_EQ(state(), screen::self_test);
    walker->run_ms(300);
    ASSERT_EQ(step(), 1) << "the first check passed";
    ASSERT_NO_FATAL_FAILURE(press_through_buttons_check());
    ASSERT_GE(step(), 10);
    run_until_step(18, 15000);
    ASSERT_EQ(step(), 18);
    EXPECT_EQ(ram_read(*m, self_test_ram::hourly_copy), 0x52);
    EXPECT_EQ(ram_read(*m, self_test_ram::hourly_copy + 1), 0x12);
    walker->run_ms(1000);
    expect_golden_frame("factory", "self_test_ok", frame());

    // The set-up writes the owner, the script and the limits, and the EEPROM check's step resets
    // the walker's records, holdings, journal and partner history; everything else is as it was.
    auto written_on_purpose = [](u32 address) {
        return (address >= 0x0008 && address <= 0x000F) || (address >= 0x0080 && address <= 0x026F) ||
               (address >= 0xB800 && address <= 0xBEC7) || (address >= 0xCE80 && address <= 0xDBCB) ||
               (address >= 0xDE24 && address <= 0xF38B);
    };
    int differing = 0;
    for (u32 address = 0; address < EEPROM_SIZE; ++address)
        if (!written_on_purpose(address) && m->eeprom[address] != before[address]) ++differing;
    EXPECT_EQ(differing, 0) << "bytes the EEPROM check did not put back";

    // The last step's button starts the motion test with the beep.
    press(HOST_BUTTON_CENTRE);
    EXPECT_EQ(state(), screen::motion_test);
}

// The records a registration writes are all the self test looks at: a blank walker that the
// peer's register command made one of ours passes every check.
TEST_F(FactoryTest, AWalkerRegisteredByThePeerPassesTheSelfTest) {
    auto blank = make_test_machine();
    cold_boot(*blank);
    walker = std::make_unique<PipedWalker>(std::move(blank));
    m = walker->machine.get();
    walker->run_ms(300);
    ContentPack pack;
    std::string error;
    ASSERT_TRUE(load_content_pack(STEPWALKER_BUILD_DIR, pack, error)) << error;
    walker->press_centre();  // the blank home connects
    ASSERT_TRUE(walker->peer.connect(2000).get());
    PeerCommand command;
    command.kind = PeerCommandKind::register_walker;
    command.owner = "Juniper";
    PeerOutcome outcome = run_peer_command(walker->peer, command, pack).get();
    ASSERT_TRUE(outcome.ok) << outcome.line;
    walker->run_ms(3000);

    ASSERT_NO_FATAL_FAILURE(start_self_test(2));
    walker->run_ms(300);
    ASSERT_NO_FATAL_FAILURE(press_through_buttons_check());
    run_until_step(18, 15000);
    EXPECT_EQ(step(), 18) << "OK, not an NG";
}

// A step beep longer than two redraws (here 1.5 s) still plays as the EEPROM check runs, so
// step 11 runs in the sound loop, whose passes come some 1,400 times a second. The step still
// lets the clock run a while, and the clock check passes.
TEST_F(FactoryTest, ALongStepBeepStillLetsTheClockCheckPass) {
    std::vector<u8> window(open_rom_window(), open_rom_window() + ROM_WINDOW_SIZE);
    window[0xBFA2 - ROM_WINDOW_START] = 72;  // the beep's one note: 72 units of 1/48 s at tempo 120
    m->rom_window = window.data();
    ASSERT_NO_FATAL_FAILURE(start_self_test(0));
    walker->run_ms(300);
    ASSERT_NO_FATAL_FAILURE(press_through_buttons_check());
    run_until_step(11, 5000);
    ASSERT_EQ(step(), 11);
    ASSERT_NE(read_be16(*m, ram::sound_ptr), 0) << "the beep still plays";
    run_until_step(18, 20000);
    EXPECT_EQ(step(), 18) << "the walker stopped at step " << int(step());
    EXPECT_NE(ram_read(*m, self_test_ram::clock_after), ram_read(*m, self_test_ram::clock_before));
}

TEST_F(FactoryTest, EepromCheckReportsStuckCellsAndStops) {
    StuckCells::install(*m, 0x9000, 3);
    ASSERT_NO_FATAL_FAILURE(start_self_test(0));
    walker->run_ms(300);
    ASSERT_NO_FATAL_FAILURE(press_through_buttons_check());
    run_until_step(12, 15000);
    ASSERT_EQ(step(), 12);
    walker->run_ms(5000);
    EXPECT_EQ(step(), 12) << "NG2 stays";
    EXPECT_EQ(ram_read(*m, self_test_ram::check_passed), 0);
    expect_golden_frame("factory", "self_test_ng2", frame());
}

TEST_F(FactoryTest, BrokenHourlyRecordStopsAtNg3) {
    write_record_copies(m->eeprom, 0x0080, 0x0180, {0x00, 0x00});
    ASSERT_NO_FATAL_FAILURE(start_self_test(0));
    walker->run_ms(300);
    ASSERT_NO_FATAL_FAILURE(press_through_buttons_check());
    run_until_step(14, 15000);
    ASSERT_EQ(step(), 14);
    walker->run_ms(3000);
    EXPECT_EQ(step(), 14) << "NG3 stays";
}

// Mode 1 compares the display script: a different one leaves "NG1" up; mode 3 writes it and
// resets the walker instead of testing it.
TEST_F(FactoryTest, ModeByteDecidesWhatTheSetUpDoes) {
    struct Case {
        const char* name;
        u8 mode;
        bool other_script;
        u8 state_after;
        int step_after;  // −1: not the self-test
    };
    for (const Case& c : {Case{"write_script", 0, false, screen::self_test, 1}, Case{"same_script", 1, false, screen::self_test, 1},
                          Case{"other_script", 1, true, screen::self_test, 0}, Case{"nothing", 2, false, screen::self_test, 1},
                          Case{"script_and_reset", 3, false, screen::home, -1}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(SetUp());
        ASSERT_NO_FATAL_FAILURE(start_self_test(c.mode, c.other_script));
        walker->run_ms(2000);
        EXPECT_EQ(state(), c.state_after);
        if (c.step_after >= 0) {
            EXPECT_EQ(step(), c.step_after);
        }
        if (c.mode == 3) {
            EXPECT_FALSE(ram_bit(*m, ram::activity_flags, ACTIVITY_REGISTERED)) << "reset";
        }
    }
}

TEST_F(FactoryTest, ButtonsOfThePatternStepsWaitForFourRedraws) {
    ASSERT_NO_FATAL_FAILURE(start_self_test(0));
    walker->run_ms(300);
    ASSERT_EQ(step(), 1);
    press(HOST_BUTTON_CENTRE);  // within the first redraws of step 1: ignored
    EXPECT_EQ(step(), 1);
    walker->run_ms(1300);
    press(HOST_BUTTON_LEFT);  // step 1 has no step before it
    EXPECT_EQ(step(), 1);
    press(HOST_BUTTON_RIGHT);
    EXPECT_EQ(step(), 2);
    walker->run_ms(1300);
    press(HOST_BUTTON_LEFT);
    EXPECT_EQ(step(), 1) << "back one step";
}

// 0xFE sets the limits and starts the motion test: walking, then standing, reaches "OK"; a
// walk outside the limits fails at once.
TEST_F(FactoryTest, MotionTestJudgedByTheStepAnalysis) {
    struct Case {
        const char* name;
        std::vector<u8> limits;
        u8 state_after;
    };
    const std::vector<u8> fitting = {2, 2, 0x00, 0x10, 0x7F, 0xFF, 0x02, 0x00};
    const std::vector<u8> narrow = {2, 2, 0x7F, 0x00, 0x7F, 0x01, 0x02, 0x00};  // no walk sums that much
    for (const Case& c : {Case{"fitting", fitting, screen::motion_test}, Case{"narrow", narrow, screen::motion_test_failed}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(SetUp());
        start_connect(*m);
        ASSERT_TRUE(walker->peer.connect(2000).get());
        ASSERT_TRUE(walker->peer.set_motion_limits(c.limits).get());
        walker->peer.end();
        walker->run_ms(100);
        ASSERT_EQ(state(), screen::motion_test);
        m->motion_mode = 1;
        walker->run_ms(12000);
        m->motion_mode = 0;
        walker->run_ms(12000);
        EXPECT_EQ(state(), c.state_after);
        if (c.state_after == screen::motion_test) {
            EXPECT_EQ(ram_read(*m, motion_test_ram::step_windows), 2);
            EXPECT_EQ(ram_read(*m, motion_test_ram::still_windows), 2);
            walker->run_ms(300);
            expect_golden_frame("factory", "motion_test_ok", frame());
        } else {
            expect_golden_frame("factory", "motion_test_failed", frame());
        }
    }
}

// The check writes (i + k) mod 256 over page k from 0x0300 and puts every byte back.
TEST(EepromPatternCheck, PassesOnASoundEepromAndLeavesItAsItWas) {
    std::unique_ptr<Machine> m = make_test_machine();
    load_demo_walker(*m);
    std::vector<u8> before(m->eeprom, m->eeprom + EEPROM_SIZE);
    u8 seen_at_0x0305 = 0, seen_at_0xFFFF = 0;
    static u8* spy_0x0305;
    static u8* spy_0xFFFF;
    spy_0x0305 = &seen_at_0x0305;
    spy_0xFFFF = &seen_at_0xFFFF;
    static void (*pass_on)(void*, u16, const u8*, u16);
    pass_on = m->services.eeprom_write;
    m->services.eeprom_write = [](void* user, u16 address, const u8* source, u16 count) {
        for (u16 i = 0; i < count; ++i) {
            u16 at = static_cast<u16>(address + i);
            if (at == 0x0305 && *spy_0x0305 == 0) *spy_0x0305 = source[i];
            if (at == 0xFFFF && *spy_0xFFFF == 0) *spy_0xFFFF = source[i];
        }
        pass_on(user, address, source, count);
    };
    EXPECT_TRUE(eeprom_pattern_check(*m));
    EXPECT_EQ(seen_at_0x0305, 0x05) << "page 0, byte 5";
    EXPECT_EQ(seen_at_0xFFFF, static_cast<u8>(0xFF + 252)) << "page 252, byte 255";
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m->eeprom));
}

}  // namespace
