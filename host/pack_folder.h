// Where a program finds the content pack, and reading it from there. The build puts the pack
// beside the programs; an installed program finds it in share/stepwalker beside its bin
// folder, or in the data folder of the prefix it was built for.
#pragma once

#include <string>
#include <vector>

#include "frontend/content_pack.h"

// The folder of the running program ("." when it can't be told).
std::string program_folder();

// The folders to look in, in order: the program's own folder, PROGRAM/../share/stepwalker,
// then `install_data_folder` (the configured prefix's share/stepwalker).
std::vector<std::string> pack_folder_candidates(const std::string& program_folder, const std::string& install_data_folder);

// The first candidate that holds demo-walker.writes; empty when none does.
std::string find_pack_folder();

// The library description of the pack in `folder`: pack/library.txt.
std::string content_library_path(const std::string& folder);

// Reads the library description alone (for tools that only name what a walker holds). False
// with a one-line reason.
bool load_content_library(const std::string& folder, ContentLibrary& library, std::string& error);

// Reads demo-walker.writes and demo-walker.bin from `folder`, and the library from its pack/
// subfolder (library.txt, every route-N.writes and pal-M.writes it lists, and font.txt).
// False with a one-line reason.
bool load_content_pack(const std::string& folder, ContentPack& pack, std::string& error);
