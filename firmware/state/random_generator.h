// The one random generator of the walker: x' = x × 1664525 + 1013904223 mod 2^32, kept
// big-endian in random_state. Every floor draws from it.
#pragma once

#include "device/machine.h"

// One generator step; stores and returns the new value.
u32 random_next(Machine& machine);
// The step function itself, for draws that use a value without storing it.
constexpr u32 random_successor(u32 x) { return x * 1664525u + 1013904223u; }
