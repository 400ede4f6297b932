/*
 * Turns 64-sample windows of three-axis motion into steps, then hands those steps to the counters
 * one at a time. Each axis goes through a 64-point Fourier transform and its magnitudes are added
 * to a shared spectrum, which must be cleared before the first axis. A dominant bin among the
 * candidates gives the steps of the window in 1/512 units; the whole part goes to window_steps and
 * the rest is carried over. The pacer then spreads the whole steps over repeated passes and
 * updates the totals and watts. The motion test uses the same window result together with per-axis
 * sums of sample differences.
 */
#include "firmware/timing/step_detection.h"

#include <cstdlib>
#include <utility>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/journal/walk_data.h"
#include "firmware/state/screen_states.h"
#include "firmware/state/watts.h"

namespace {

constexpr int WINDOW = 64;
constexpr int BINS = 32;
constexpr u16 PEAK_FLOOR = 0x200;

using ram::no_steps_marker;
using ram::rejected_marker;
using ram::steps_found_marker;

u16 spectrum_bin(const Machine& machine, u32 bin) {
    return read_be16(machine, static_cast<u16>(ram::spectrum + 2 * bin));
}

void clear_ram(Machine& machine, u16 address, u16 count) {
    for (u16 i = 0; i < count; ++i) device_write(machine, static_cast<u16>(address + i), 0);
}

u8 reverse_six_bits(u8 value) {
    u8 reversed = 0;
    // Bit 0 goes to bit 5 and so on: 1 becomes 32 and 6 becomes 24.
    for (int bit = 0; bit < 6; ++bit) reversed = static_cast<u8>(reversed | ((value >> bit) & 1) << (5 - bit));
    return reversed;
}

i16 wrap16(i32 value) { return static_cast<i16>(static_cast<u16>(value)); }

// Rotation by the twiddle of index f: products in 32 bits, arithmetic shift by 11.
void rotate(i16& a, i16& b, int f, const i16* sine) {
    if (f == 0) return;
    // A quarter turn maps (a, b) to (-b, a) exactly, without the rounding of the table products.
    if (f == 16) {
        i16 real = wrap16(-static_cast<i32>(b));
        b = a;
        a = real;
        return;
    }
    i32 s = sine[f];
    // The cosine is the sine a quarter turn on, 16 of 64 steps. The largest f is 31, so 48 table
    // entries are enough.
    i32 c = sine[f + 16];
    i32 real = (a * c - b * s) >> 11;
    i32 imag = (a * s + b * c) >> 11;
    a = wrap16(real);
    b = wrap16(imag);
}

// In-place radix-2 transform: reorder by reversed index, then join blocks of 1, 2, 4 up to 32
// values. Only the real part is reordered, so imag must be all zero on entry.
void transform(i16* real, i16* imag, const i16* sine) {
    for (u8 j = 1; j <= 62; ++j) {
        u8 r = reverse_six_bits(j);
        // The j < r test swaps each pair once; without it the second visit would undo the swap.
        // Indices 0 and 63 are their own reverse and are left out of the loop.
        if (j < r) std::swap(real[j], real[r]);
    }
    for (int half = 1; half < WINDOW; half *= 2) {
        int span = 2 * half;
        // The twiddle index grows more finely with each pass: half = 1 uses only f = 0, half = 2
        // uses 0 and 16, half = 32 uses 0–31.
        int step = 32 / half;
        for (int k = 0; k < half; ++k) {
            int f = k * step;
            for (int o = k; o < WINDOW; o += span) {
                i16 a = real[o + half];
                i16 b = imag[o + half];
                rotate(a, b, f, sine);
                real[o + half] = wrap16(real[o] - a);
                imag[o + half] = wrap16(imag[o] - b);
                real[o] = wrap16(real[o] + a);
                imag[o] = wrap16(imag[o] + b);
            }
        }
    }
}

// Negating in 32 bits lets -32768 become 32768 instead of overflowing.
u16 magnitude(i16 value) { return static_cast<u16>(value < 0 ? -static_cast<i32>(value) : value); }

struct Peak {
    bool found;
    u8 candidate;  // M: the bin is M + 5
    u16 strength;  // N
};

// Goes through the candidates in table order and keeps a current winner, so the order affects the
// result as well as the strengths.
Peak choose_peak(const Machine& machine) {
    Peak peak{false, 0, 0};
    for (int i = 0; i < PEAK_CANDIDATE_COUNT; ++i) {
        u8 v = device_read(machine, static_cast<u16>(PEAK_CANDIDATES + i));
        u16 strength = spectrum_bin(machine, v + 5u);
        if (i == 0) {
            // 0x8000 is left out because its double is 0 in 16 bits; the test below, run against a
            // winner of strength 0, would reject it too.
            if (strength >= PEAK_FLOOR && strength != 0x8000) peak = {true, v, strength};
            continue;
        }
        // A later candidate must be more than half as strong again: against 600, 900 fails and 901
        // wins. Both products keep only their low 16 bits. With no winner so far the left side is
        // 0.
        if (strength >= PEAK_FLOOR && static_cast<u16>(3 * peak.strength) < static_cast<u16>(2 * strength))
            peak = {true, v, strength};
    }
    return peak;
}

// The magnitude-weighted mean bin number over bins first..last, in 1/512 steps.
u16 weighted_bin(const Machine& machine, u32 first, u32 last) {
    u32 numerator = 0;
    u16 denominator = 0;
    for (u32 bin = first; bin <= last; ++bin) {
        u16 strength = spectrum_bin(machine, bin);
        // Strengths 100, 300 and 200 in bins 7, 8 and 9 give 4181, that is 8 steps and 85/512. A
        // bin number is the cycles in one window, hence the steps.
        numerator += bin * 512u * strength;
        denominator = static_cast<u16>(denominator + strength);
    }
    return denominator == 0 ? 0 : static_cast<u16>(numerator / denominator);
}

// The peak bin is averaged with its neighbours, so candidate 3 uses bins 7–9. The end candidates 0
// and 9 use only the inner neighbour, which keeps the mean within bins 5–14.
u16 step_value_of_peak(const Machine& machine, u8 candidate) {
    if (candidate == 0) return weighted_bin(machine, 5, 6);
    if (candidate == 9) return weighted_bin(machine, 13, 14);
    return weighted_bin(machine, candidate + 4u, candidate + 6u);
}

// Every motion-test sum lies within [low, high] (inclusive).
bool sums_within(const Machine& machine, u16 low, u16 high) {
    for (int axis = 0; axis < 3; ++axis) {
        u16 sum = read_be16(machine, static_cast<u16>(motion_test_ram::sum_x + 2 * axis));
        if (sum < low || sum > high) return false;
    }
    return true;
}

bool sums_below(const Machine& machine, u16 limit) {
    for (int axis = 0; axis < 3; ++axis)
        if (read_be16(machine, static_cast<u16>(motion_test_ram::sum_x + 2 * axis)) >= limit) return false;
    return true;
}

// The walking phase comes first: windows without steps are ignored, and a window with steps counts
// even when its sums are out of range and fail the test. Once enough are counted, the still phase
// counts windows whose three sums are all below the limit, and step_value no longer matters.
void update_motion_test(Machine& machine, u16 step_value) {
    u8 step_windows = ram_read(machine, motion_test_ram::step_windows);
    if (step_windows < ram_read(machine, motion_test_ram::step_windows_required)) {
        if (step_value == 0) return;
        device_write(machine, motion_test_ram::step_windows, static_cast<u8>(step_windows + 1));
        if (!sums_within(machine, read_be16(machine, motion_test_ram::lowest_sum), read_be16(machine, motion_test_ram::highest_sum)))
            device_write(machine, ram::screen_state, screen::motion_test_failed);
        return;
    }
    u8 still_windows = ram_read(machine, motion_test_ram::still_windows);
    if (still_windows < ram_read(machine, motion_test_ram::still_windows_required) &&
        sums_below(machine, read_be16(machine, motion_test_ram::highest_still_sum)))
        device_write(machine, motion_test_ram::still_windows, static_cast<u8>(still_windows + 1));
}

void accept_steps(Machine& machine, u16 step_value) {
    set_ram_bits(machine, ram::system_flags, SYSTEM_WINDOW_HAD_STEPS);
    // The fraction left by earlier windows is added first: 500 + 4181 = 4681 gives 9 steps and
    // leaves 73.
    u32 total = read_be16(machine, ram::step_fraction) + static_cast<u32>(step_value);
    u8 whole_steps = static_cast<u8>(total >> 9);
    device_write(machine, ram::window_steps, whole_steps);
    write_be16(machine, ram::step_fraction, static_cast<u16>(total & 0x1FF));
    clear_ram(machine, steps_found_marker, 2);
    // A window that yields only a fraction does not extend the time awake.
    if (whole_steps != 0) device_write(machine, ram::awake_timeout, 30);
    device_write(machine, ram::window_steps_counted, 0);
    // The pacer starts half full, so the first step comes after about half the usual interval.
    device_write(machine, ram::step_pacer, 32);
}

}  // namespace

void clear_step_state(Machine& machine) { clear_ram(machine, ram::step_state, ram::step_state_length); }

void analyse_axis(Machine& machine, u16 ring) {
    write_be16(machine, ram::transfer_end, ram::step_work_end);
    i16 sine[48];
    for (int f = 0; f < 48; ++f) sine[f] = static_cast<i16>(read_be16(machine, static_cast<u16>(SINE_TABLE + 2 * f)));
    i16 real[WINDOW];
    i16 imag[WINDOW];
    for (int i = 0; i < WINDOW; ++i) {
        // Bytes are widened with their sign; the transform needs negative swings as such.
        real[i] = static_cast<i8>(device_read(machine, static_cast<u16>(ring + i)));
        imag[i] = 0;
    }
    transform(real, imag, sine);
    for (int i = 0; i < WINDOW; ++i) {
        // The next axis overwrites these two arrays; only the spectrum gathers all three.
        write_be16(machine, static_cast<u16>(ram::fft_real + 2 * i), static_cast<u16>(real[i]));
        write_be16(machine, static_cast<u16>(ram::fft_imag + 2 * i), static_cast<u16>(imag[i]));
    }
    for (int j = 0; j < BINS; ++j) {
        u16 address = static_cast<u16>(ram::spectrum + 2 * j);
        // The magnitude is |real| + |imag|, which avoids a square root. Bins 0–31 suffice because
        // the upper half mirrors them for real input.
        write_be16(machine, address, static_cast<u16>(read_be16(machine, address) + magnitude(real[j]) + magnitude(imag[j])));
    }
}

u16 analyse_step_window(Machine& machine) {
    clear_ram_bits(machine, ram::system_flags, SYSTEM_WINDOW_HAD_STEPS);
    clear_ram(machine, ram::spectrum, 2 * BINS);
    analyse_axis(machine, ram::samples_x);
    analyse_axis(machine, ram::samples_y);
    analyse_axis(machine, ram::samples_z);
    return count_window_steps(machine);
}

// Works on the spectrum already in RAM, so the three axes must have been added before this is
// called.
u16 count_window_steps(Machine& machine) {
    u16 largest = 0;
    for (u32 bin = 1; bin <= 29; ++bin) {
        u16 strength = spectrum_bin(machine, bin);
        if (strength > largest) largest = strength;
    }
    Peak peak = choose_peak(machine);
    bool strict = ram_read(machine, ram::strict_peak) != 0;
    // The peak may be overtopped by another bin only up to this limit: for a peak of 900, up to
    // 1800 normally and 1200 when strict. Bin 0, the constant part, is not compared.
    u16 allowed = strict ? static_cast<u16>(static_cast<u16>(4 * peak.strength) / 3) : static_cast<u16>(2 * peak.strength);

    u16 step_value = 0;
    if (!peak.found || largest > allowed) {
        clear_ram(machine, no_steps_marker, 4);
        device_write(machine, rejected_marker, 0);
        // A rejected window makes the next one strict, and an accepted window relaxes it again, so
        // steps resume only on a clearer peak.
        device_write(machine, ram::strict_peak, 1);
    } else {
        device_write(machine, ram::strict_peak, 0);
        step_value = step_value_of_peak(machine, peak.candidate);
    }

    if (ram_read(machine, ram::screen_state) == screen::motion_test) update_motion_test(machine, step_value);
    if (step_value == 0)
        clear_ram(machine, no_steps_marker, 4);
    else
        accept_steps(machine, step_value);
    return step_value;
}

namespace {

// A counter read from a damaged record may lie above its limit: the next step brings it back.
template <typename Counter>
Counter step_up_to(u64 value, u64 limit) {
    // The sum is taken in 64 bits, so even a 32-bit counter at its maximum is brought to the limit
    // instead of wrapping to 0.
    return static_cast<Counter>(value + 1 < limit ? value + 1 : limit);
}

}  // namespace

void count_one_step(Machine& machine) {
    write_be16(machine, ram::event_steps, step_up_to<u16>(read_be16(machine, ram::event_steps), EVENT_STEPS_LIMIT));
    write_be32(machine, ram::today_steps, step_up_to<u32>(read_be32(machine, ram::today_steps), TODAY_STEPS_LIMIT));
    write_be32(machine, ram::lifetime_steps,
               step_up_to<u32>(read_be32(machine, ram::lifetime_steps), LIFETIME_STEPS_LIMIT));

    u8 remainder = static_cast<u8>(ram_read(machine, ram::watt_step_remainder) + 1);
    if (remainder == STEPS_PER_WATT) {
        // The remainder restarts even when watts are at their limit, so no credit builds up there.
        remainder = 0;
        write_be16(machine, ram::watts, step_up_to<u16>(read_be16(machine, ram::watts), WATTS_LIMIT));
    }
    device_write(machine, ram::watt_step_remainder, remainder);
}

// Adds window_steps to the pacer on each pass and counts a step whenever it goes past 64. With 8
// steps and a start of 32, the fifth pass reaches 72, counts one and leaves 8; the others follow
// every eighth pass. When the window's steps are used up, the pacer rests.
void run_step_pacer(Machine& machine) {
    u8 window_steps = ram_read(machine, ram::window_steps);
    u8 counted = ram_read(machine, ram::window_steps_counted);
    if (counted == window_steps) return;
    u8 pacer = static_cast<u8>(ram_read(machine, ram::step_pacer) + window_steps);
    if (pacer >= 65) {
        count_one_step(machine);
        // A count already above window_steps is set to it, so the equality test above ends the
        // pacing.
        device_write(machine, ram::window_steps_counted, counted < window_steps ? static_cast<u8>(counted + 1) : window_steps);
        pacer = static_cast<u8>(pacer - 64);
    }
    device_write(machine, ram::step_pacer, pacer);
}

void start_motion_test(Machine& machine) {
    // The sums restart at index 0, so the test begins on a fresh window.
    device_write(machine, ram::sample_index, 0);
    device_write(machine, ram::screen_sub, 0x00);
    device_write(machine, ram::screen_step, 0x10);
    clear_ram(machine, motion_test_ram::step_windows, 8);
    eeprom_to_ram(machine, MOTION_TEST_LIMITS, motion_test_ram::step_windows_required, 8);
    set_ram_bits(machine, ram::activity_flags, ACTIVITY_REGISTERED);
}

void add_motion_test_sums(Machine& machine) {
    u8 index = ram_read(machine, ram::sample_index);
    u8 previous = static_cast<u8>((index - 1) & 63);
    const u16 rings[3] = {ram::samples_x, ram::samples_y, ram::samples_z};
    for (int axis = 0; axis < 3; ++axis) {
        u16 sum_address = static_cast<u16>(motion_test_ram::sum_x + 2 * axis);
        // Each sum covers 64 differences; the first of them, at index 0, is taken against place
        // 63, the last sample of the previous round.
        u16 sum = index == 0 ? 0 : read_be16(machine, sum_address);
        i32 now_sample = static_cast<i8>(ram_read(machine, static_cast<u16>(rings[axis] + index)));
        i32 before = static_cast<i8>(ram_read(machine, static_cast<u16>(rings[axis] + previous)));
        write_be16(machine, sum_address, static_cast<u16>(sum + std::abs(now_sample - before)));
    }
}
