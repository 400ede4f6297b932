/*
 * Checks the host side of the services table that a machine carries: EEPROM access, the finished
 * frame, buttons, made-up motion and the square-wave sound. Calls go through the table's function
 * pointers with its user pointer, and results are read back from the machine's own fields. Sound
 * takes two steps that meet in the machine: set_tone stores frequency and level there, then
 * square_wave_callback turns them into samples and moves tone_phase on. GoogleTest builds a fresh
 * fixture for each test, so the phase carries over only between calls within one test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/host_services.h"
#include "support/test_machine.h"

namespace {

struct HostServicesTest : ::testing::Test {
    std::unique_ptr<Machine> machine = make_test_machine();
    // Refers into the machine, so it must stay declared after it: members are initialised in
    // declaration order.
    HostServices& services = machine->services;

    std::vector<i16> play(u32 frequency, u8 level, int samples) {
        services.set_tone(services.user, frequency, level);
        // The filler 0x7777 is no level the tests expect, so a sample the callback skipped shows
        // up as a wrong value.
        std::vector<i16> out(samples, 0x7777);
        square_wave_callback(machine.get(), reinterpret_cast<u8*>(out.data()), samples * 2);
        return out;
    }
    // Lengths of the runs of equal samples.
    static std::vector<int> runs(const std::vector<i16>& samples) {
        // Starts with one run already counted, so the input must hold at least one sample.
        std::vector<int> lengths{1};
        for (size_t i = 1; i < samples.size(); ++i) {
            if (samples[i] == samples[i - 1])
                ++lengths.back();
            else
                lengths.push_back(1);
        }
        return lengths;
    }
};

TEST_F(HostServicesTest, TableHoldsTheMachineAndSlotsOneToSix) {
    EXPECT_EQ(services.user, machine.get());
    EXPECT_NE(services.frame_out, nullptr);
    EXPECT_NE(services.set_tone, nullptr);
    EXPECT_EQ(services.ir_send, nullptr);
    EXPECT_EQ(services.ir_receive, nullptr);
    EXPECT_EQ(services.read_level, nullptr);
}

TEST_F(HostServicesTest, EepromAccessWrapsAtSixteenBits) {
    const u8 source[3] = {1, 2, 3};
    services.eeprom_write(services.user, 0xFFFF, source, 3);
    EXPECT_EQ(machine->eeprom[0xFFFF], 1);
    EXPECT_EQ(machine->eeprom[0x0000], 2);
    EXPECT_EQ(machine->eeprom[0x0001], 3);
    u8 read[2] = {};
    services.eeprom_read(services.user, 0xFFFF, read, 2);
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[1], 2);
    services.eeprom_read(services.user, 0x0000, read, 0);  // count 0 copies nothing
    // EEPROM byte 0x0000 holds 2, so copying even one byte would have changed this 1.
    EXPECT_EQ(read[0], 1);
}

TEST_F(HostServicesTest, FrameAndButtons) {
    std::vector<u8> frame(FRAME_SIZE);
    for (int i = 0; i < FRAME_SIZE; ++i) frame[i] = static_cast<u8>(i % 4);
    services.frame_out(services.user, frame.data());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), machine->frame));
    machine->buttons = HOST_BUTTON_LEFT | HOST_BUTTON_RIGHT;
    EXPECT_EQ(services.read_buttons(services.user), 0x14);
}

TEST_F(HostServicesTest, SynthesisedMotion) {
    struct Case {
        // Device time counts 32768 ticks a second, so 4096 is 0.125 s. Expected values are rounded
        // to nearest, not cut off: 7.57 gives 8.
        i32 mode;
        u64 now;
        i8 x, y, z;
    } cases[] = {
        {0, 0, 0, 0, 64},         {0, 123456, 0, 0, 64},
        {1, 0, 0, 5, 64},         // sin 1 · 6 = 5.05
        {1, 4096, 8, 3, 104},     // w·t = π/2: sin π/4 · 12 = 8.49, sin(1 + π/2) · 6 = 3.24
        {2, 0, 0, 8, 64},         // sin 1 · 9 = 7.57
        {2, 3277, 13, 5, 124},    // t ≈ 0.1 s, w·t ≈ π/2: sin π/4 · 18 = 12.7, sin(1 + π/2) · 9 = 4.9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " now " << c.now);
        machine->motion_mode = c.mode;
        machine->now = c.now;
        // No case expects 99, so an axis left unwritten fails.
        i8 x = 99, y = 99, z = 99;
        services.read_motion(services.user, &x, &y, &z);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, c.z);
    }
}

TEST_F(HostServicesTest, SetToneWithoutAnAudioDeviceStillStoresTheTone) {
    services.set_tone(services.user, 440, 1);
    EXPECT_EQ(machine->tone_frequency, 440u);
    EXPECT_EQ(machine->tone_level, 1);
}

TEST_F(HostServicesTest, SquareWaveAt1000HzHoldsEachHalfFor24Samples) {
    std::vector<i16> samples = play(1000, 2, 480);
    EXPECT_EQ(samples[0], 6000);
    EXPECT_EQ(samples[24], -6000);
    // At 48000 samples a second a 1000 Hz period is 48 samples, so 480 samples make 20 halves of
    // 24.
    EXPECT_EQ(runs(samples), std::vector<int>(20, 24));
}

// A half-period is 48000 / 1024 / 2 = 23.4375 samples, so whole runs must mix both lengths to keep
// the pitch.
TEST_F(HostServicesTest, SquareWaveAt1024HzAlternatesRunsOf23And24) {
    std::vector<i16> samples = play(1024, 1, 4800);
    EXPECT_EQ(samples[0], 2500);
    std::vector<int> lengths = runs(samples);
    lengths.pop_back();  // the last run is cut by the buffer's end
    for (int length : lengths) EXPECT_TRUE(length == 23 || length == 24) << length;
    // Without this, a wave of nothing but 24s, which is 1000 Hz, would pass the loop above.
    EXPECT_NE(std::count(lengths.begin(), lengths.end(), 23), 0);
}

TEST_F(HostServicesTest, PhaseCarriesOnAcrossCallsAndSilenceHoldsIt) {
    play(1000, 2, 12);  // a quarter period
    double phase = machine->tone_phase;
    EXPECT_NEAR(phase, 0.25, 1e-9);
    std::vector<i16> silent = play(0, 2, 100);
    EXPECT_EQ(std::count(silent.begin(), silent.end(), 0), 100);
    // Compared exactly, unlike the sum of 12 steps above: silence must not touch the phase at all.
    EXPECT_EQ(machine->tone_phase, phase);
    std::vector<i16> resumed = play(1000, 2, 13);
    EXPECT_EQ(resumed[11], 6000);
    EXPECT_EQ(resumed[12], -6000);  // the half-period ends where the first call left off
}

TEST_F(HostServicesTest, SilentLevelsAndShortBuffers) {
    for (u8 level : {0, 3}) {
        std::vector<i16> samples = play(1000, level, 48);
        EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), 48) << int(level);
    }
    services.set_tone(services.user, 1000, 2);
    u8 bytes[3] = {0xAA, 0xBB, 0xCC};
    // One byte is less than a 16-bit sample, so nothing may be written.
    square_wave_callback(machine.get(), bytes, 1);
    EXPECT_EQ(bytes[0], 0xAA);
    square_wave_callback(machine.get(), bytes, 3);  // odd length: the last byte is left alone
    EXPECT_EQ(bytes[2], 0xCC);
}

}  // namespace
