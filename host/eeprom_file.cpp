#include "host/eeprom_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/file_lock.h"
#include "host/file_replace.h"
#include "host/message_box.h"
#include "host/rom_check.h"
#include "host/save_state.h"
#include "host/wall_clock.h"
#include "frontend/eeprom_identity.h"

namespace {

// True from the opening of a walker whose name stood for no file until its first save: that
// save never renames over a file that appeared under the name meanwhile.
bool walker_file_is_new = false;

bool stop_with(bool show_box, const char* format, ...) __attribute__((format(printf, 2, 3)));

bool stop_with(bool show_box, const char* format, ...) {
    char text[4200];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "%s\n", text);
    if (show_box) show_error_box(text);
    return false;
}

// A walker is 64 KB: a file far larger than that is refused rather than read into memory.
constexpr std::size_t LARGEST_WALKER_FILE = 16u << 20;

// Reads the whole file from its start; false with errno set when a read fails.
bool read_whole_file(int descriptor, std::vector<u8>& bytes) {
    bytes.clear();
    u8 chunk[16384];
    for (off_t offset = 0;;) {
        ssize_t count = pread(descriptor, chunk, sizeof chunk, offset);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) return true;
        if (bytes.size() + static_cast<std::size_t>(count) > LARGEST_WALKER_FILE) {
            errno = EFBIG;
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + count);
        offset += count;
    }
}

bool is_accepted_rom(const std::vector<u8>& bytes) {
    if (bytes.size() != ROM_SIZE) return false;
    const std::vector<std::string> accepted = accepted_rom_digests();
    return std::find(accepted.begin(), accepted.end(), sha1_hex(bytes.data(), bytes.size())) != accepted.end();
}

// The cold boot is about to format this image: keep the user's file as it is on disk.
bool keep_copy_of_foreign_walker(const std::vector<u8>& file_bytes, const std::string& path, bool show_box) {
    const std::string backup_path = path + ".bak";
    if (!replace_file_contents(backup_path, file_bytes.data(), file_bytes.size()))
        return stop_with(show_box, "couldn't save %s: the walker was not changed", backup_path.c_str());
    std::fprintf(stderr, "%s isn't formatted for this ROM: keeping a copy in %s\n", path.c_str(), backup_path.c_str());
    return true;
}

bool refuse_unopened(const OpenedWalkerFile& opened, const std::string& path, bool show_box) {
    if (opened.open_elsewhere) return stop_with(show_box, "%s is already open in another Stepwalker", path.c_str());
    if (opened.not_regular && opened.error == 0)
        return stop_with(show_box, "Can't read %s: not a regular file", path.c_str());
    return stop_with(show_box, "Can't read %s: %s", path.c_str(), std::strerror(opened.error));
}

// Everything that can refuse the file, before anything of the machine changes.
bool read_walker_file(int descriptor, const std::string& path, const u8* rom_window, bool show_box, u8* image) {
    std::vector<u8> file_bytes;
    if (!read_whole_file(descriptor, file_bytes))
        return stop_with(show_box, "Can't read %s: %s", path.c_str(), std::strerror(errno));
    if (is_accepted_rom(file_bytes)) return stop_with(show_box, "%s is the ROM, not a walker's EEPROM", path.c_str());
    std::size_t count = std::min<std::size_t>(file_bytes.size(), EEPROM_SIZE);
    std::copy(file_bytes.begin(), file_bytes.begin() + static_cast<std::ptrdiff_t>(count), image);
    if (count < EEPROM_SIZE) std::fprintf(stderr, "%s: only %zu bytes\n", path.c_str(), count);
    return !eeprom_image_is_foreign(image, rom_window) || keep_copy_of_foreign_walker(file_bytes, path, show_box);
}

}  // namespace

bool open_eeprom_file(Machine& machine, const std::string& path, bool show_box) {
    std::vector<u8> image(EEPROM_SIZE, 0xFF);
    OpenedWalkerFile opened = open_and_lock_walker_file(path);
    const bool missing = opened.descriptor < 0 && opened.error == ENOENT && !opened.not_regular;
    if (missing) {
        std::fprintf(stderr, "%s not found: starting a blank walker\n", path.c_str());
    } else if (opened.descriptor < 0) {
        return refuse_unopened(opened, path, show_box);
    } else if (!read_walker_file(opened.descriptor, path, machine.rom_window, show_box, image.data())) {
        close(opened.descriptor);
        return false;
    }
    // A new walker holds no lock until its first save puts the file in place.
    hold_walker_lock(opened.descriptor);
    walker_file_is_new = missing;
    std::copy(image.begin(), image.end(), machine.eeprom);
    return true;
}

void save_walker_files(Machine& machine, const std::string& path, u64 owed_ms) {
    const u64 now_ms = wall_clock_ms();
    const std::vector<u8> state = state_file_bytes(machine, now_ms > owed_ms ? now_ms - owed_ms : 0);
    const std::string state_path = state_path_for(path);
    PreparedReplacement eeprom_file;
    PreparedReplacement state_file;
    // Both files are complete on the disk before either takes its name.
    bool eeprom_ready = prepare_replacement(path, machine.eeprom, EEPROM_SIZE, walker_file_is_new, eeprom_file) &&
                        lock_replacement(eeprom_file.descriptor);
    bool state_ready = eeprom_ready && prepare_replacement(state_path, state.data(), state.size(), false, state_file);

    bool eeprom_saved = eeprom_ready && put_replacement_in_place(eeprom_file);
    if (eeprom_saved) {
        adopt_walker_lock(eeprom_file.descriptor);
        walker_file_is_new = false;
    }
    // A state only ever sits beside the EEPROM image it was saved with.
    bool state_saved = eeprom_saved && state_ready && put_replacement_in_place(state_file);
    finish_replacement(eeprom_file);
    finish_replacement(state_file);
    if (eeprom_saved || state_saved) sync_folder_of(path);
    if (!eeprom_saved) std::fprintf(stderr, "couldn't save %s\n", path.c_str());
    if (!state_saved) std::fprintf(stderr, "couldn't save %s\n", state_path.c_str());
}
