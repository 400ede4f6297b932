// The names the program gives a walker's files on the disk: the file a symbolic link leads to,
// the numbered copies kept before a walker is formatted, and a free name beside a file that
// was replaced while the walker ran.
#pragma once

#include <string>

// PATH with every symbolic link along its last part followed (relative links from the link's
// own folder), so that saves replace the file the link leads to and never the link itself. A
// link to a name that doesn't exist yet gives that name. Empty, with errno ELOOP, for a loop.
std::string follow_symbolic_links(const std::string& path);

// The n-th copy kept of PATH: PATH.bak, then PATH.bak.1, PATH.bak.2, …
std::string backup_path(const std::string& path, int number);

// The n-th name beside PATH for a walker saved next to it: walker-1.bin, walker-2.bin, … for
// walker.bin (the number goes before the last extension, so the name keeps it).
std::string sibling_path(const std::string& path, int number);

// The folder part of PATH ("." for a bare name).
std::string folder_of(const std::string& path);
// The last part of PATH: "walker.bin" for "data/walker.bin".
std::string name_of(const std::string& path);
