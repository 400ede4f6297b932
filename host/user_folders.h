// The desktop's per-user folders (XDG base and user directories): where screenshots and the
// list of recent walkers go.
#pragma once

#include <string>

// The pictures folder: XDG_PICTURES_DIR from user-dirs.dirs in the config folder, else
// ~/Pictures; created when missing. Empty when there is no home folder.
std::string pictures_folder();

// The program's config folder: $XDG_CONFIG_HOME/stepwalker, else ~/.config/stepwalker;
// created when missing. Empty when there is no home folder.
std::string config_folder();

// Reads the value of XDG_PICTURES_DIR from the text of a user-dirs.dirs file, with $HOME
// expanded; empty when the file doesn't set it.
std::string pictures_dir_from_user_dirs(const std::string& text, const std::string& home);
