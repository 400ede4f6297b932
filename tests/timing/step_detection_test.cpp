// Step detection: the fixed-point transform, the peak choice and acceptance on a known
// spectrum, the carried fraction, the pacer and the counters with their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/state/screen_states.h"
#include "firmware/state/watts.h"
#include "firmware/timing/step_detection.h"
#include "timing_rig.h"

namespace {

// Bins are 16 bits wide and big-endian, two bytes apart.
void set_bin(Machine& m, int bin, u16 value) { write_be16(m, static_cast<u16>(ram::spectrum + 2 * bin), value); }
u16 bin(const Machine& m, int index) { return read_be16(m, static_cast<u16>(ram::spectrum + 2 * index)); }

void fill_ring(Machine& m, u16 ring, const std::vector<int>& samples) {
    // Negative samples are stored as two's-complement bytes, so −5 becomes 0xFB. The vector must
    // hold at least 64 values.
    for (int i = 0; i < 64; ++i) device_write(m, static_cast<u16>(ring + i), static_cast<u8>(samples[i]));
}

// A whole number of cycles over 64 samples puts the wave into a single bin. offset + amplitude
// must stay within a signed byte: 64 + 40 = 104 fits.
std::vector<int> cosine(double cycles, double amplitude, double offset = 0) {
    std::vector<int> samples(64);
    for (int i = 0; i < 64; ++i)
        samples[i] = static_cast<int>(std::lround(offset + amplitude * std::cos(2 * M_PI * cycles * i / 64)));
    return samples;
}

// A straightforward radix-2 transform with the same fixed-point rules, written from the
// textbook recursion rather than the iterative loops, to check the exact truncations.
void reference_fft(std::vector<i16>& re, std::vector<i16>& im, const std::vector<i16>& sine) {
    int n = static_cast<int>(re.size());
    if (n == 1) return;
    // The halves are transformed separately and then merged, so the length must be a power of two.
    // Both vectors are overwritten with the result.
    std::vector<i16> even_re(n / 2), even_im(n / 2), odd_re(n / 2), odd_im(n / 2);
    for (int i = 0; i < n / 2; ++i) {
        even_re[i] = re[2 * i], even_im[i] = im[2 * i];
        odd_re[i] = re[2 * i + 1], odd_im[i] = im[2 * i + 1];
    }
    reference_fft(even_re, even_im, sine);
    reference_fft(odd_re, odd_im, sine);
    for (int k = 0; k < n / 2; ++k) {
        // Angles are counted in 64ths of a circle whatever the size of this stage: for n = 8 and k
        // = 3, f is 3 × 8 = 24. f stays below 32, so f + 16 stays inside the 48 table entries.
        int f = k * (64 / n);
        i32 a = odd_re[k], b = odd_im[k];
        i32 ra = a, rb = b;
        // A quarter turn needs no multiplication: (a, b) becomes (−b, a), so (3, 5) becomes (−5,
        // 3). For f = 0 the values pass unchanged.
        if (f == 16) {
            ra = static_cast<i16>(-b), rb = a;
        } else if (f != 0) {
            // The cosine is the sine a quarter circle, 16 entries, further on. Table values are
            // scaled by 2048, which the shift by 11 takes out again.
            i32 s = sine[f], c = sine[f + 16];
            // The shift rounds down, not towards zero: −1 >> 11 is −1 where −1 / 2048 would be 0.
            // Replacing it by a division would break the exact match with the device's transform.
            ra = static_cast<i16>((a * c - b * s) >> 11);
            rb = static_cast<i16>((a * s + b * c) >> 11);
        }
        // Sums are cut back to 16 bits at every stage, so an overflow wraps here just as it has to
        // in the code under test.
        re[k] = static_cast<i16>(even_re[k] + ra);
        im[k] = static_cast<i16>(even_im[k] + rb);
        re[k + n / 2] = static_cast<i16>(even_re[k] - ra);
        im[k + n / 2] = static_cast<i16>(even_im[k] - rb);
    }
}

TEST(AnalyseAxis, MatchesAnIndependentFixedPointTransform) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    std::vector<int> samples(64);
    // A fixed start value makes the pseudo-random samples the same on every run. The top byte of
    // each value, read as signed, covers −128 to 127.
    u32 x = 12345;
    for (int& s : samples) {
        x = x * 1664525 + 1013904223;
        s = static_cast<i8>(x >> 24);
    }
    fill_ring(m, ram::samples_x, samples);
    analyse_axis(m, ram::samples_x);

    std::vector<i16> sine(48), re(64), im(64, 0);
    for (int f = 0; f < 48; ++f) sine[f] = static_cast<i16>(std::lround(2048.0 * std::sin(2 * M_PI * f / 64.0)));
    for (int i = 0; i < 64; ++i) re[i] = static_cast<i16>(samples[i]);
    reference_fft(re, im, sine);
    for (int j = 0; j < 64; ++j) {
        EXPECT_EQ(static_cast<i16>(read_be16(m, static_cast<u16>(ram::fft_real + 2 * j))), re[j]) << "real " << j;
        EXPECT_EQ(static_cast<i16>(read_be16(m, static_cast<u16>(ram::fft_imag + 2 * j))), im[j]) << "imag " << j;
    }
    // A bin is |re| + |im|, not the true magnitude: 3 and 4 give 7, not 5. The comparison relies
    // on a fresh rig's spectrum being 0, since analyse_axis adds to what is there.
    for (int j = 0; j < 32; ++j) EXPECT_EQ(bin(m, j), std::abs(re[j]) + std::abs(im[j])) << "bin " << j;
    EXPECT_EQ(read_be16(m, ram::transfer_end), 0xF9F0);
}

TEST(AnalyseAxis, AddsIntoTheSpectrum) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    fill_ring(m, ram::samples_z, cosine(8, 40));
    // The 100 already in the bin must survive: a wave of amplitude 40 adds 40 × 64 / 2 = 1280, for
    // about 1380 in all. The tolerance of 20 takes up the rounding of the samples and the
    // transform.
    set_bin(m, 8, 100);
    analyse_axis(m, ram::samples_z);
    EXPECT_NEAR(bin(m, 8), 100 + 32 * 40, 20);
    for (int j = 1; j < 32; ++j)
        if (j != 8) EXPECT_LT(bin(m, j), 20) << "bin " << j;
}

TEST(StepWindow, ConstantSamplesAreRejected) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    fill_ring(m, ram::samples_x, std::vector<int>(64, 3));
    fill_ring(m, ram::samples_y, std::vector<int>(64, -5));
    fill_ring(m, ram::samples_z, std::vector<int>(64, 64));
    EXPECT_EQ(analyse_step_window(m), 0);
    // Constant input ends up in bin 0 alone, as 64 times the value. Each axis adds its absolute
    // value, so −5 counts as 5 and the bin holds 64 × 72 = 4608.
    EXPECT_EQ(bin(m, 0), 64 * (3 + 5 + 64));
    for (int j = 1; j < 32; ++j) EXPECT_EQ(bin(m, j), 0) << "bin " << j;
    EXPECT_EQ(ram_read(m, ram::strict_peak), 1);
    EXPECT_FALSE(ram_bit(m, ram::system_flags, SYSTEM_WINDOW_HAD_STEPS));
}

TEST(StepWindow, AStepCadenceIsCounted) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    fill_ring(m, ram::samples_x, std::vector<int>(64, 0));
    fill_ring(m, ram::samples_y, std::vector<int>(64, 0));
    // The offset of 64 goes into bin 0, which is far larger than the peak at bin 7 and must not be
    // taken for one.
    fill_ring(m, ram::samples_z, cosine(7, 40, 64));
    // The result is in 512ths of a step, so shifting right by 9 leaves whole steps and drops the
    // fraction.
    EXPECT_EQ(analyse_step_window(m) >> 9, 7);
    EXPECT_EQ(ram_read(m, ram::window_steps), 7);
    EXPECT_TRUE(ram_bit(m, ram::system_flags, SYSTEM_WINDOW_HAD_STEPS));
}

struct SpectrumCase {
    const char* name;
    std::vector<std::pair<int, u16>> bins;
    u8 strict_before;
    u16 step_value;
};

TEST(CountWindowSteps, PeakChoiceAndAcceptance) {
    // The value is the weighted mean of the bins around the peak, times 512: 0x100 in bin 7 and
    // 0x300 in bin 8 give 7.75, so 3968. A later candidate must beat the earlier one strictly:
    // with 0x300 before it, 3N is 0x900, so 0x480 (2B = 0x900) loses and 0x481 wins. The largest
    // bin may reach 2N, or 4N/3 when strict: for 0x300 that limit is 0x400.
    const SpectrumCase cases[] = {
        {"bin 8 alone", {{8, 0x400}}, 0, 4096},
        {"below the floor", {{8, 0x1FF}}, 0, 0},
        {"first candidate of exactly 0x8000", {{5, 0x8000}}, 0, 0},
        {"candidate 0 weighs bins 5 and 6", {{5, 0x300}, {6, 0x300}}, 0, 5 * 512 + 256},
        {"candidate 9 weighs bins 13 and 14", {{13, 0x200}, {14, 0x600}}, 0, 13 * 512 + 384},
        {"three neighbours", {{7, 0x100}, {8, 0x300}, {9, 0}}, 0, 3968},
        {"a later candidate needs 3N < 2B", {{6, 0x300}, {7, 0x480}}, 0, 6 * 512 + (0x480 * 512) / 0x780},
        {"a later, clearly larger candidate wins", {{6, 0x300}, {8, 0x481}}, 0, 4096},
        {"largest bin within 2N", {{8, 0x400}, {20, 0x800}}, 0, 4096},
        {"largest bin above 2N", {{8, 0x400}, {20, 0x801}}, 0, 0},
        {"strict: above 4N/3", {{8, 0x300}, {20, 0x401}}, 1, 0},
        {"strict: within 4N/3", {{8, 0x300}, {20, 0x400}}, 1, 4096},
        {"bin 30 is not compared", {{8, 0x300}, {30, 0xFFFF}}, 1, 4096},
    };
    for (const SpectrumCase& c : cases) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        for (auto [index, value] : c.bins) set_bin(m, index, value);
        device_write(m, ram::strict_peak, c.strict_before);
        EXPECT_EQ(count_window_steps(m), c.step_value) << c.name;
        // A rejected window makes the next one strict, and an accepted one lifts that again.
        EXPECT_EQ(ram_read(m, ram::strict_peak), c.step_value == 0 ? 1 : 0) << c.name;
    }
}

TEST(CountWindowSteps, AcceptedWindowSetsThePacerGoing) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    // A single bin puts the mean right on 8, so the value is 8 × 512 = 4096: eight steps and no
    // fraction to carry.
    set_bin(m, 8, 0x400);
    // This byte and the timeout start at values they must not keep, so the clear to 0 and the
    // reload to 30 can be seen.
    device_write(m, 0xF8E6, 0x11);
    device_write(m, ram::awake_timeout, 3);
    EXPECT_EQ(count_window_steps(m), 4096);
    EXPECT_EQ(ram_read(m, ram::window_steps), 8);
    EXPECT_EQ(read_be16(m, ram::step_fraction), 0);
    EXPECT_EQ(ram_read(m, ram::window_steps_counted), 0);
    // The pacer starts half way to the 64 that makes a step, which sets the first step about half
    // a step interval into the window.
    EXPECT_EQ(ram_read(m, ram::step_pacer), 32);
    EXPECT_EQ(ram_read(m, ram::awake_timeout), 30);
    EXPECT_EQ(ram_read(m, 0xF8E6), 0);
    EXPECT_TRUE(ram_bit(m, ram::system_flags, SYSTEM_WINDOW_HAD_STEPS));
}

TEST(CountWindowSteps, FractionsCarryIntoTheNextWindow) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    struct Expect {
        u8 steps;
        u16 fraction;
    };
    // Each window adds 3968 = 7 × 512 + 384. The sums are 3968 (7, 384), then 384 + 3968 = 4352
    // (8, 256), 4224 (8, 128) and 4096 (8, 0), after which the cycle repeats. Four windows of 7.75
    // steps thus release exactly 31.
    for (Expect e : {Expect{7, 384}, Expect{8, 256}, Expect{8, 128}, Expect{8, 0}, Expect{7, 384}}) {
        // The bins are set anew each time, so every window starts from the same spectrum whatever
        // the last count left in it.
        set_bin(m, 7, 0x100);
        set_bin(m, 8, 0x300);
        set_bin(m, 9, 0);
        EXPECT_EQ(count_window_steps(m), 3968);
        EXPECT_EQ(ram_read(m, ram::window_steps), e.steps);
        EXPECT_EQ(read_be16(m, ram::step_fraction), e.fraction);
    }
}

TEST(CountWindowSteps, RejectionClearsItsMarkersAndKeepsThePacer) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    for (u16 a = 0xF8EA; a <= 0xF8EE; ++a) device_write(m, a, 0x55);
    device_write(m, ram::window_steps, 6);
    device_write(m, ram::window_steps_counted, 2);
    // The spectrum is empty, so there is no peak to accept.
    EXPECT_EQ(count_window_steps(m), 0);
    for (u16 a = 0xF8EA; a <= 0xF8EE; ++a) EXPECT_EQ(ram_read(m, a), 0) << std::hex << a;
    // Steps of the last accepted window that are still waiting must not be lost or restarted: with
    // 6 found and 2 counted, the pacer still has 4 to release.
    EXPECT_EQ(ram_read(m, ram::window_steps), 6);
    EXPECT_EQ(ram_read(m, ram::window_steps_counted), 2);
}

TEST(StepPacer, SpreadsAWindowOverSixtyFourPasses) {
    // 64 is the top of the tested range: one step in each pass, the most a window of 64 passes can
    // take at one a pass.
    for (u8 n : {1, 2, 7, 8, 13, 20, 40, 64}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        device_write(m, ram::window_steps, n);
        device_write(m, ram::window_steps_counted, 0);
        device_write(m, ram::step_pacer, 32);
        std::vector<int> released_at;
        for (int t = 1; t <= 64; ++t) {
            u32 before = read_be32(m, ram::lifetime_steps);
            run_step_pacer(m);
            // A pass is noted once however many steps it adds, so two steps in one pass would
            // leave the list too short and fail the size check.
            if (read_be32(m, ram::lifetime_steps) != before) released_at.push_back(t);
        }
        ASSERT_EQ(released_at.size(), n) << int(n);
        for (int k = 1; k <= n; ++k) {
            // Step k is due at the first pass t with 32 + t × n above 64k. For n = 8 that is pass
            // 5, 13 and so on up to 61; for n = 1 it is pass 33, and for n = 64 every pass.
            int first = 1;
            while (32 + first * n <= 64 * k) ++first;
            EXPECT_EQ(released_at[k - 1], first) << "step " << k << " of " << int(n);
        }
        EXPECT_EQ(ram_read(m, ram::window_steps_counted), n);
    }
}

TEST(CountOneStep, CountersSaturateAtTheirOwnLimits) {
    struct Case {
        u32 lifetime, today;
        u16 event, watts;
        u8 remainder;
        u32 lifetime_after, today_after;
        u16 event_after, watts_after;
        u8 remainder_after;
    };
    // Each counter stops at its own limit while the others go on. The remainder counts to 20: at
    // 19 the next step returns it to 0 and adds a watt, and it returns to 0 even when the watts
    // are already at 9999.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1, 1, 1, 0, 1},
        {5, 5, 5, 7, 19, 6, 6, 6, 8, 0},
        {100, 99'999, 10, 0, 0, 101, 99'999, 11, 0, 1},
        {9'999'999, 50, 10, 0, 0, 9'999'999, 51, 11, 0, 1},
        {1, 1, 9999, 0, 0, 2, 2, 9999, 0, 1},
        {1, 1, 1, 9999, 19, 2, 2, 2, 9999, 0},
        // Damaged records above the limits come back to them.
        {0xFFFF'FFFF, 0xFFFF'FFFF, 0xFFFF, 0xFFFF, 19, 9'999'999, 99'999, 9999, 9999, 0},
        {10'000'000, 100'000, 10'000, 10'000, 19, 9'999'999, 99'999, 9999, 9999, 0},
    };
    for (const Case& c : cases) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        write_be32(m, ram::lifetime_steps, c.lifetime);
        write_be32(m, ram::today_steps, c.today);
        write_be16(m, ram::event_steps, c.event);
        write_be16(m, ram::watts, c.watts);
        device_write(m, ram::watt_step_remainder, c.remainder);
        count_one_step(m);
        EXPECT_EQ(read_be32(m, ram::lifetime_steps), c.lifetime_after);
        EXPECT_EQ(read_be32(m, ram::today_steps), c.today_after);
        EXPECT_EQ(read_be16(m, ram::event_steps), c.event_after);
        EXPECT_EQ(read_be16(m, ram::watts), c.watts_after);
        EXPECT_EQ(ram_read(m, ram::watt_step_remainder), c.remainder_after);
    }
}

TEST(SpendWatts, ClampsAtZeroAndSavesTheStatusBlock) {
    struct Case {
        u16 balance;
        u8 cost;
        u16 after;
    };
    // A cost above the balance must stop at 0: 30 − 50 in 16 bits would otherwise wrap to 65,516.
    for (Case c : {Case{30, 50, 0}, Case{50, 50, 0}, Case{9999, 10, 9989}, Case{0, 0, 0}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        write_be16(m, ram::watts, c.balance);
        spend_watts(m, c.cost);
        EXPECT_EQ(read_be16(m, ram::watts), c.after);
        // The status block holds the watts big-endian at offset 14, so 9989 is stored as 0x27,
        // 0x05. The spend has to reach the EEPROM at once, in both copies and with valid
        // checksums.
        EXPECT_EQ(m.eeprom[0x0156 + 14] << 8 | m.eeprom[0x0156 + 15], c.after);
        EXPECT_TRUE(eeprom_record_valid(m, 0x0156, 24));
        EXPECT_TRUE(eeprom_record_valid(m, 0x0256, 24));
    }
}

TEST(MotionTest, StartLoadsTheLimitsAndSumsFollowTheSamples) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    // Eight different values show that the limits are copied in order, from EEPROM 8 to 0xF7D8.
    // The 0x77 fill below shows that the counts and sums in front of them are cleared.
    for (u16 i = 0; i < 8; ++i) m.eeprom[8 + i] = static_cast<u8>(0x10 + i);
    for (u16 a = 0xF7D0; a < 0xF7D8; ++a) device_write(m, a, 0x77);
    device_write(m, ram::sample_index, 9);
    start_motion_test(m);
    EXPECT_EQ(ram_read(m, ram::sample_index), 0);
    EXPECT_EQ(ram_read(m, ram::screen_step), 0x10);
    for (u16 a = 0xF7D0; a < 0xF7D8; ++a) EXPECT_EQ(ram_read(m, a), 0);
    for (u16 i = 0; i < 8; ++i) EXPECT_EQ(ram_read(m, static_cast<u16>(0xF7D8 + i)), 0x10 + i);
    EXPECT_TRUE(ram_bit(m, ram::activity_flags, ACTIVITY_REGISTERED));

    write_be16(m, 0xF7D2, 500);  // a stale sum is dropped at slot 0
    // The ring has 64 slots, so the sample before slot 0 is in slot 63. The sums add absolute
    // differences: |20 − (−10)| = 30 on x and |60 − 64| = 4 on z.
    device_write(m, static_cast<u16>(ram::samples_x + 63), static_cast<u8>(-10));
    device_write(m, ram::samples_x, 20);
    device_write(m, static_cast<u16>(ram::samples_z + 63), 64);
    device_write(m, ram::samples_z, 60);
    add_motion_test_sums(m);
    EXPECT_EQ(read_be16(m, 0xF7D2), 30);
    EXPECT_EQ(read_be16(m, 0xF7D4), 0);
    EXPECT_EQ(read_be16(m, 0xF7D6), 4);
    device_write(m, ram::sample_index, 1);
    // |−100 − 20| = 120 is added to the 30 from slot 0, giving 150. The stale sum is dropped at
    // slot 0 alone, so later slots must go on adding.
    device_write(m, static_cast<u16>(ram::samples_x + 1), static_cast<u8>(-100));
    add_motion_test_sums(m);
    EXPECT_EQ(read_be16(m, 0xF7D2), 150);
}

TEST(MotionTest, WindowsCountStepsThenStillness) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    device_write(m, ram::screen_state, screen::motion_test);
    device_write(m, 0xF7D8, 1);        // stepping windows required
    device_write(m, 0xF7D9, 1);        // still windows required
    write_be16(m, 0xF7DA, 10);         // lowest sum
    write_be16(m, 0xF7DC, 1000);       // highest sum
    write_be16(m, 0xF7DE, 5);          // highest still sum
    // 100 lies within 10 to 1000, so the axes pass as stepping, but it is above the still limit of
    // 5.
    for (u16 axis = 0; axis < 3; ++axis) write_be16(m, static_cast<u16>(0xF7D2 + 2 * axis), 100);

    count_window_steps(m);  // nothing in the spectrum: not a stepping window
    EXPECT_EQ(ram_read(m, 0xF7D0), 0);
    // The empty window before this one has made the check strict, yet a lone bin still passes
    // because the largest bin is the peak itself.
    set_bin(m, 8, 0x400);
    count_window_steps(m);
    EXPECT_EQ(ram_read(m, 0xF7D0), 1);
    // Enough stepping windows do not end the test: the still windows come next, on the same
    // screen.
    EXPECT_EQ(ram_read(m, ram::screen_state), screen::motion_test);

    count_window_steps(m);  // sums too large for a still window
    EXPECT_EQ(ram_read(m, 0xF7D1), 0);
    // The sums are lowered to 4, below the still limit of 5, on all three axes, and the next
    // window counts as still.
    for (u16 axis = 0; axis < 3; ++axis) write_be16(m, static_cast<u16>(0xF7D2 + 2 * axis), 4);
    count_window_steps(m);
    EXPECT_EQ(ram_read(m, 0xF7D1), 1);
}

TEST(MotionTest, AStepWindowOutsideTheLimitsFails) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    device_write(m, ram::screen_state, screen::motion_test);
    // Two stepping windows are required, so a single window could not complete that phase here.
    device_write(m, 0xF7D8, 2);
    write_be16(m, 0xF7DA, 10);
    write_be16(m, 0xF7DC, 1000);
    write_be16(m, 0xF7D2, 100);
    // 9 misses the lowest sum of 10 by one while x and z are in range, so one axis outside the
    // limits is enough to fail the test.
    write_be16(m, 0xF7D4, 9);  // y below the lowest sum
    write_be16(m, 0xF7D6, 100);
    set_bin(m, 8, 0x400);
    count_window_steps(m);
    EXPECT_EQ(ram_read(m, ram::screen_state), screen::motion_test_failed);
}

}  // namespace
