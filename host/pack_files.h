// Finds and reads the content pack a peer hands out (demo-walker.writes, demo-walker.bin and
// pack-font.txt): beside the program in the build folder, or installed in share/stepwalker/
// next to the program's bin/ folder or under the prefix the build was configured with.
#pragma once

#include <string>

#include "frontend/content_pack.h"

// The folder of the running program.
std::string program_folder();

// Loads the first folder that holds the pack; false with a one-line reason.
bool load_content_pack(ContentPack& pack, std::string& error);
// From one folder only.
bool load_content_pack_from(const std::string& folder, ContentPack& pack, std::string& error);
