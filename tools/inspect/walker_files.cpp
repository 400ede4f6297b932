/*
 * Loads the EEPROM image first and then the state beside it, each with one bounded read. Failure
 * on the EEPROM ends the call before the state is looked for, while trouble with the state only
 * shows in state_file.
 */
#include "tools/inspect/walker_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/save_state.h"

namespace {

// Reads up to `limit` bytes; false on a read error.
bool read_up_to(std::FILE* file, std::vector<u8>& bytes, std::size_t limit) {
    // fread needs the full room in advance; the second resize cuts it to what arrived, so a short
    // file is not an error.
    bytes.resize(limit);
    std::size_t count = std::fread(bytes.data(), 1, limit, file);
    bool failed = std::ferror(file) != 0;
    bytes.resize(count);
    return !failed;
}

void read_state_beside(const std::string& eeprom_path, WalkerFiles& files) {
    files.state_path = state_path_for(eeprom_path);
    std::error_code ignored;
    if (!std::filesystem::exists(files.state_path, ignored)) return;
    // Set before the attempts, so each early return below leaves it standing; only a read without
    // error replaces it.
    files.state_file = WalkerFiles::StateFile::unreadable;
    if (std::filesystem::is_directory(files.state_path, ignored)) return;
    std::FILE* file = std::fopen(files.state_path.c_str(), "rb");
    if (file == nullptr) return;
    bool read = read_up_to(file, files.state, STATE_BUFFER_SIZE);
    std::fclose(file);
    if (read) files.state_file = WalkerFiles::StateFile::read;
}

}  // namespace

bool read_walker_files(const std::string& path, WalkerFiles& files, std::string& error) {
    files.facts.path = path;
    std::error_code code;
    if (std::filesystem::is_directory(path, code)) {
        error = path + " is a folder, not a walker file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "can't read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<u8> bytes;
    // The one extra byte tells a longer file from an exact one: 65537 bytes read means longer, and
    // the image is then cut to 65536.
    bool read = read_up_to(file, bytes, EEPROM_SIZE + 1);
    std::fclose(file);
    if (!read) {
        error = "can't read " + path + ": a read error";
        return false;
    }
    files.facts.longer_than_eeprom = bytes.size() > EEPROM_SIZE;
    if (files.facts.longer_than_eeprom) bytes.resize(EEPROM_SIZE);
    files.facts.bytes_read = bytes.size();
    // The image starts filled with 0xFF, so a 100-byte file replaces bytes 0–99 and the rest still
    // read as erased. This needs a fresh WalkerFiles.
    std::copy(bytes.begin(), bytes.end(), files.eeprom.begin());
    read_state_beside(path, files);
    return true;
}
