/*
 * Takes walker paths apart and builds related names by plain text handling; only following links
 * asks the file system.
 */
#include "host/walker_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

constexpr int MOST_LINKS = 40;  // as the system's own limit on a path's links

std::string read_link(const std::string& path) {
    std::vector<char> target(4096);
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    // A target that fills the buffer may have been cut short, so it counts as unreadable.
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return "";
    return std::string(target.data(), static_cast<std::size_t>(length));
}

}  // namespace

std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string follow_symbolic_links(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < MOST_LINKS; ++hop) {
        struct stat status;
        // A path that doesn't exist also ends the search and is returned, so a file yet to be made
        // can be named.
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::string target = read_link(current);
        if (target.empty()) return current;  // unreadable: opening it says why
        std::size_t slash = current.rfind('/');
        // A relative target starts from the link's own folder: "/a/link" pointing to "b.bin" gives
        // "/a/b.bin".
        current = target[0] == '/' || slash == std::string::npos ? target : current.substr(0, slash + 1) + target;
    }
    // Too many hops, as in a loop of links: callers get "" and can read the reason from errno.
    errno = ELOOP;
    return "";
}

std::string backup_path(const std::string& path, int number) {
    return number == 0 ? path + ".bak" : path + ".bak." + std::to_string(number);
}

std::string sibling_path(const std::string& path, int number) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // The dot must come after the name's first character. With number 2, "walker.bin" gives
    // "walker-2.bin", ".walker" gives ".walker-2" and "a.d/walker" gives "a.d/walker-2".
    const bool has_extension = dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1);
    const std::string number_text = std::to_string(number);
    if (!has_extension) return path + '-' + number_text;
    return path.substr(0, dot) + '-' + number_text + path.substr(dot);
}
