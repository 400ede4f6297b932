// Walker images for the inspector's tests: the demo walker, blank and changed copies, run
// through the same reading and decoding as the program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/machine.h"
#include "frontend/content_pack.h"
#include "support/built_pack.h"
#include "tools/inspect/inspect_walker.h"
#include "tools/inspect/walker_files.h"

// build/demo-walker.bin (a test failure when it is missing).
std::vector<u8> demo_walker_image();

// Our open ROM's signature, as the program finds it with --rom build/PWROM.bin.
RomSignature open_rom_signature();

// A report of an image held in memory, with no save state.
WalkerReport inspect_image(const std::vector<u8>& image, const RomSignature& rom = open_rom_signature());

// The image with the writes of a walk on the pack's route with its pal in their places, as
// the walk start leaves them.
std::vector<u8> image_after_walk(std::vector<u8> image, int route, int pal);

// A machine (test services, our ROM window) whose EEPROM is the image.
std::unique_ptr<Machine> machine_with_image(const std::vector<u8>& image);
std::vector<u8> image_of(const Machine& machine);
