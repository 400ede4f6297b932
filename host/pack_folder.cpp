/*
 * Finds the pack's folder by its registration file and loads its parts from there. Text parts go
 * through read_pack_file, which reads, parses and puts the path into the error; the binary image
 * is read directly. load_content_pack reads the library before the routes and pals, because the
 * numbers listed there make up their file names. Loading stops at the first part that fails, with
 * the reason in `error`.
 */
#include "host/pack_folder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef STEPWALKER_INSTALL_DATADIR
// Used when the build passes no data folder of its own.
#define STEPWALKER_INSTALL_DATADIR "/usr/local/share/stepwalker"
#endif

namespace {

constexpr const char* REGISTRATION_WRITES = "demo-walker.writes";
constexpr const char* DEMO_IMAGE = "demo-walker.bin";
constexpr const char* LIBRARY_FOLDER = "pack";
constexpr std::size_t IMAGE_SIZE = 65536;

bool read_text(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text = bytes.str();
    return true;
}

// One text file of the pack, parsed; or a reason naming the file.
template <typename Parsed>
bool read_pack_file(const std::string& path, bool (*parse)(const std::string&, Parsed&, std::string&), Parsed& parsed,
                    std::string& error) {
    std::string text;
    if (!read_text(path, text)) {
        error = "can't read " + path;
        return false;
    }
    if (!parse(text, parsed, error)) {
        // The parser's own message becomes the end of the line, after the path of the file it
        // concerns.
        error = path + " " + error;
        return false;
    }
    return true;
}

bool read_writes(const std::string& path, std::vector<EepromRun>& runs, std::string& error) {
    return read_pack_file(path, parse_eeprom_writes, runs, error);
}

}  // namespace

std::string program_folder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // Without a readable /proc link the current folder serves instead.
    if (length <= 0) return ".";
    std::string text(path, static_cast<std::size_t>(length));
    std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

// For "/usr/bin" the second candidate is "/usr/bin/../share/stepwalker".
std::vector<std::string> pack_folder_candidates(const std::string& program_folder, const std::string& install_data_folder) {
    return {program_folder, program_folder + "/../share/stepwalker", install_data_folder};
}

std::string find_pack_folder() {
    for (const std::string& folder : pack_folder_candidates(program_folder(), STEPWALKER_INSTALL_DATADIR)) {
        std::error_code error;
        // The error_code overload returns false for a missing or unreadable folder instead of
        // throwing, so the search goes on.
        if (std::filesystem::is_regular_file(folder + "/" + REGISTRATION_WRITES, error)) {
            // Resolves ".." and symbolic links, so "/usr/bin/../share/stepwalker" comes out as
            // "/usr/share/stepwalker" when no links are involved.
            return std::filesystem::weakly_canonical(folder, error).string();
        }
    }
    return "";
}

std::string content_library_path(const std::string& folder) { return folder + "/" + LIBRARY_FOLDER + "/library.txt"; }

bool load_content_library(const std::string& folder, ContentLibrary& library, std::string& error) {
    library = ContentLibrary{};
    return read_pack_file(content_library_path(folder), parse_content_library, library, error);
}

bool load_content_pack(const std::string& folder, ContentPack& pack, std::string& error) {
    // Clears what an earlier load left. After a failure the pack may be partly filled, so use it
    // only on true.
    pack = ContentPack{};
    if (!read_writes(folder + "/" + REGISTRATION_WRITES, pack.registration, error)) return false;
    std::string image;
    // A missing file and one of the wrong size, say 65535 bytes, give the same message.
    if (!read_text(folder + "/" + DEMO_IMAGE, image) || image.size() != IMAGE_SIZE) {
        error = "can't read the 65536 bytes of " + folder + "/" + DEMO_IMAGE;
        return false;
    }
    pack.image.assign(image.begin(), image.end());

    if (!load_content_library(folder, pack.library, error)) return false;
    std::string library_folder = folder + "/" + LIBRARY_FOLDER;
    for (const PackRoute& route : pack.library.routes) {
        // Route 3 is read from pack/route-3.writes and stored under 3.
        std::string path = library_folder + "/route-" + std::to_string(route.number) + ".writes";
        if (!read_writes(path, pack.route_writes[route.number], error)) return false;
    }
    for (const PackPal& pal : pack.library.pals) {
        std::string path = library_folder + "/pal-" + std::to_string(pal.number) + ".writes";
        if (!read_writes(path, pack.pal_writes[pal.number], error)) return false;
    }
    return read_pack_file(library_folder + "/font.txt", parse_pack_font, pack.font, error);
}
