// Where the pictures may go: never over a file the inspector reads (by whatever name: a link,
// "./", a file that doesn't exist yet but would be read if it did), never over an existing file
// that isn't a PNG (a backup, a ROM, anyone's notes), and never onto a folder. An existing PNG
// is replaced: that is an earlier sheet of pictures.
#pragma once

#include <string>
#include <vector>

// False with the reason, "won't write the pictures over PATH: ...", when `output` is not a
// place for them.
bool picture_target_is_safe(const std::string& output, const std::vector<std::string>& files_read, std::string& error);
