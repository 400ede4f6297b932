/*
 * Works out the per-user folders from the environment and creates them when asked for. An empty
 * string means "no folder", and the helpers pass it on rather than build a path from it.
 */
#include "host/user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string config_home() {
    std::string folder = environment("XDG_CONFIG_HOME");
    if (!folder.empty()) return folder;
    std::string home = environment("HOME");
    return home.empty() ? "" : home + "/.config";
}

std::string created(const std::string& folder) {
    if (folder.empty()) return folder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The last check decides, not the error of the creation: a folder that already exists passes,
    // and one that couldn't be made gives "".
    return std::filesystem::is_directory(folder, error) ? folder : "";
}

std::string read_whole_file(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::string pictures_dir_from_user_dirs(const std::string& text, const std::string& home) {
    std::istringstream lines(text);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(lines, line)) {
        // Matches only at the start of a line, so commented-out entries are passed over.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With a home of "/home/me", "$HOME/Shots" becomes "/home/me/Shots". A value that still
        // isn't absolute is skipped and the search goes on.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value.front() == '/') return value;
    }
    return "";
}

std::string pictures_folder() {
    const std::string home = environment("HOME");
    if (home.empty()) return "";
    std::string folder;
    if (std::string config = config_home(); !config.empty())
        folder = pictures_dir_from_user_dirs(read_whole_file(config + "/user-dirs.dirs"), home);
    // An entry that names the home folder itself counts as not set.
    if (folder.empty() || folder == home || folder == home + "/") folder = home + "/Pictures";
    return created(folder);
}

std::string config_folder() {
    std::string config = config_home();
    return created(config.empty() ? "" : config + "/stepwalker");
}
