// Golden screenshots: a frame is compared with tests/golden/FOLDER/NAME.pgm.
// A failing comparison writes the frame drawn beside it as NAME.actual.pgm; with
// STEPWALKER_UPDATE_GOLDEN=1 in the environment the golden image is (re)written instead
// (see tests/golden/README.md).
#pragma once

#include <array>
#include <string>

#include "device/machine.h"

using Frame = std::array<u8, FRAME_SIZE>;

void expect_golden_frame(const std::string& folder, const std::string& name, const Frame& frame);

// Loads build/demo-walker.bin into the machine's EEPROM (a test failure when it is missing).
void load_demo_walker(Machine& machine);
