// Steps from the three-axis accelerometer by frequency analysis: each window of 64 samples
// per axis goes through a 64-point fixed-point transform, the magnitudes of the three axes
// are summed per bin, and the step count of the window is the magnitude-weighted bin number
// around the dominant walking cadence, kept in 1/512 steps so that fractions carry over.
// A pacer releases the steps one by one into the counters; every 20 steps earn a watt.
#pragma once

#include "device/machine.h"

constexpr u16 SINE_TABLE = 0xBDD0;       // ROM window: i16 BE, 1.0 = 2048; cosine f = entry f + 16
constexpr u16 PEAK_CANDIDATES = 0xBEF8;  // ROM window: ten bytes, v stands for bin v + 5
constexpr int PEAK_CANDIDATE_COUNT = 10;
constexpr u16 MOTION_TEST_LIMITS = 0x0008;  // EEPROM: eight bytes of limits, written by a peer

constexpr u32 LIFETIME_STEPS_LIMIT = 9'999'999;
constexpr u32 TODAY_STEPS_LIMIT = 99'999;
constexpr u16 EVENT_STEPS_LIMIT = 9999;
constexpr u8 STEPS_PER_WATT = 20;

// Transforms the 64-sample ring at `ring` (signed bytes) in the work areas fft_real and
// fft_imag and adds |re| + |im| of bins 0–31 into spectrum, all in wrapping 16 bits.
void analyse_axis(Machine& machine, u16 ring);

// The window analysis of a walking pass (registered walker, sample_index 63): spectrum,
// peak choice and acceptance, and the steps found with their carried fraction.
// Returns the step value P of the window in 1/512 steps (0 when rejected).
u16 analyse_step_window(Machine& machine);

// The second half of the window analysis, on the spectrum already in RAM: the peak among
// the ROM's candidates, acceptance against the largest bin, the steps and their fraction.
u16 count_window_steps(Machine& machine);

// Clears the state the analysis keeps between windows (ram::step_state): at a cold boot and
// when a connection, which has used those bytes, ends.
void clear_step_state(Machine& machine);

// Releases the steps of the last accepted window one by one, evenly over 64 passes.
void run_step_pacer(Machine& machine);

// One released step: event, today and lifetime counters, and a watt per 20 steps.
void count_one_step(Machine& machine);

// Motion test (screen states 23 and 24): its start, called by the screens, and the
// per-pass sums of the sample differences of each axis.
void start_motion_test(Machine& machine);
void add_motion_test_sums(Machine& machine);
