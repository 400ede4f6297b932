// The walkers opened lately, newest first, kept in "recent" in the config folder (one absolute
// path a line) for the File menu's Open recent.
#pragma once

#include <string>
#include <vector>

constexpr std::size_t RECENT_FILES_KEPT = 8;

// The list in the file, without empty lines and repeats, at most RECENT_FILES_KEPT long.
std::vector<std::string> read_recent_files(const std::string& list_path);

// Puts `walker_path` (made absolute) first, drops its older entry and the oldest beyond the
// limit, and writes the list back. Returns the new list; a failed write is left unsaid.
std::vector<std::string> remember_recent_file(const std::string& list_path, const std::string& walker_path);

// "recent" in the config folder, or "" without one.
std::string recent_files_list_path();
