/*
 * Keeps a short list of paths in a text file. Reading and remembering both build the list through
 * add_once, which alone enforces its rules.
 */
#include "host/recent_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/file_replace.h"
#include "host/user_folders.h"

namespace {

// The first of two equal paths wins, and a full list takes no more, so callers must add the newest
// first.
void add_once(std::vector<std::string>& list, const std::string& path) {
    if (path.empty() || list.size() >= RECENT_FILES_KEPT) return;
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

std::string absolute_path(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Normalising works on the text alone: "a/../b" becomes "b", but links aren't followed.
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

std::vector<std::string> read_recent_files(const std::string& list_path) {
    std::vector<std::string> list;
    std::ifstream file(list_path);
    std::string line;
    while (std::getline(file, line)) add_once(list, line);
    return list;
}

std::vector<std::string> remember_recent_file(const std::string& list_path, const std::string& walker_path) {
    std::vector<std::string> list;
    // Added before the older ones, so its earlier entry is the repeat that drops out: C remembered
    // into A, B, C gives C, A, B.
    add_once(list, absolute_path(walker_path));
    for (const std::string& older : read_recent_files(list_path)) add_once(list, older);
    if (list_path.empty()) return list;
    std::string text;
    for (const std::string& path : list) text += path + "\n";
    replace_file_contents(list_path, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return list;
}

std::string recent_files_list_path() {
    std::string folder = config_folder();
    return folder.empty() ? "" : folder + "/recent";
}
