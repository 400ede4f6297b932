// The headless runner's screenshot of the 96×64 frame: greyscale, level 0 white (255) to
// level 3 black (0). Raw PGM ("P5"), or PNG when the path ends in ".png".
#pragma once

#include <string>
#include <vector>

#include "device/machine.h"

std::vector<u8> pgm_image(const u8* frame);

// False when the file can't be written (the runner skips it without a word).
bool write_screenshot(const std::string& path, const u8* frame);
