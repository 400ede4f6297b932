/*
 * Looks for a folder with the three pack files, reads them whole into memory and passes them to
 * make_content_pack. load_content_pack tries the folders in order and settles on the first
 * complete one; if loading from it fails, later folders aren't tried and its error stands.
 */
#include "host/pack_files.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

const char* const PACK_FILES[] = {"demo-walker.writes", "demo-walker.bin", "pack-font.txt"};

bool read_whole_file(const std::string& path, std::string& contents) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    contents = bytes.str();
    return true;
}

// All three must be readable, so a folder with a partial pack is passed over.
bool holds_pack(const std::string& folder) {
    for (const char* name : PACK_FILES)
        if (access((folder + "/" + name).c_str(), R_OK) != 0) return false;
    return true;
}

std::vector<std::string> pack_folders() {
    const std::string beside = program_folder();
    return {beside, beside + "/../share/stepwalker", STEPWALKER_DATA_DIR};
}

}  // namespace

std::string program_folder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    // readlink adds no terminating zero, so the length bounds the string.
    std::string text(path, static_cast<std::size_t>(length));
    std::size_t slash = text.rfind('/');
    // "/usr/bin/stepwalker" gives "/usr/bin"; a program directly under the root gives "", which
    // still joins to "/name".
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

bool load_content_pack_from(const std::string& folder, ContentPack& pack, std::string& error) {
    std::string writes, image, font;
    if (!read_whole_file(folder + "/demo-walker.writes", writes) || !read_whole_file(folder + "/demo-walker.bin", image) ||
        !read_whole_file(folder + "/pack-font.txt", font)) {
        error = "the content pack is missing: can't read it in " + folder;
        return false;
    }
    return make_content_pack(writes, std::vector<u8>(image.begin(), image.end()), font, pack, error);
}

bool load_content_pack(ContentPack& pack, std::string& error) {
    for (const std::string& folder : pack_folders())
        if (holds_pack(folder)) return load_content_pack_from(folder, pack, error);
    error = "the content pack is missing: it is neither beside " + program_folder() + " nor in share/stepwalker";
    return false;
}
