#include "host/eeprom_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/eeprom_identity.h"
#include "frontend/sha1.h"
#include "frontend/state_check.h"
#include "host/file_lock.h"
#include "host/file_replace.h"
#include "host/message_box.h"
#include "host/rom_check.h"
#include "host/wall_clock.h"
#include "host/walker_names.h"

namespace {

// The walker on screen: the one the run was started with, or opened since.
HeldWalker open_walker;

// A walker is 64 KB: a file far larger than that is refused rather than read into memory.
constexpr std::size_t LARGEST_WALKER_FILE = 16u << 20;
constexpr int MOST_NUMBERED_NAMES = 10000;
constexpr int OPEN_ATTEMPTS = 4;  // a new name taken by another program meanwhile is opened again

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

Sha1Digest digest_of(const std::vector<u8>& bytes) { return sha1_of(bytes.data(), bytes.size()); }

bool is_accepted_rom(const std::vector<u8>& bytes) {
    if (bytes.size() != ROM_SIZE) return false;
    const std::vector<std::string> accepted = accepted_rom_digests();
    return std::find(accepted.begin(), accepted.end(), sha1_hex(bytes.data(), bytes.size())) != accepted.end();
}

// Writes a file under a name nobody uses yet; false with errno EEXIST when the name is taken.
bool write_new_file(const std::string& path, const u8* bytes, std::size_t count) {
    PreparedReplacement prepared;
    bool placed = prepare_replacement(path, bytes, count, true, prepared) && put_replacement_in_place(prepared);
    int error = prepared.error;
    finish_replacement(prepared);
    errno = error;
    return placed;
}

bool name_is_free(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

// The cold boot is about to format this image: keep the user's file as it is on disk, and its
// state beside it, under the first backup name free for both. An existing copy is never
// written over.
bool keep_copy_of_foreign_walker(const std::vector<u8>& file_bytes, const StateFile& state, const std::string& path,
                                 bool show_box, std::string& kept_as) {
    for (int number = 0; number < MOST_NUMBERED_NAMES; ++number) {
        const std::string copy = backup_path(path, number);
        const std::string state_copy = state_path_for(copy);
        if (!name_is_free(copy) || (state.present && !name_is_free(state_copy))) continue;
        if (!write_new_file(copy, file_bytes.data(), file_bytes.size())) {
            if (errno == EEXIST) continue;  // taken meanwhile: the next number
            return stop_with(show_box, "couldn't save %s: the walker was not changed", copy.c_str());
        }
        if (state.present && !write_new_file(state_copy, state.bytes.data(), state.count)) {
            unlink(copy.c_str());
            return stop_with(show_box, "couldn't save %s: the walker was not changed", state_copy.c_str());
        }
        kept_as = copy;
        std::fprintf(stderr, "%s isn't formatted for this ROM: keeping a copy in %s%s%s\n", path.c_str(), copy.c_str(),
                     state.present ? " and " : "", state.present ? state_copy.c_str() : "");
        return true;
    }
    return stop_with(show_box, "couldn't save a copy of %s: the walker was not changed", path.c_str());
}

bool refuse_unopened(const OpenedWalkerFile& opened, const std::string& path, bool show_box) {
    if (opened.open_elsewhere) return stop_with(show_box, "%s is already open in another Stepwalker", path.c_str());
    if (opened.not_regular && opened.error == 0)
        return stop_with(show_box, "Can't read %s: not a regular file", path.c_str());
    return stop_with(show_box, "Can't read %s: %s", path.c_str(), std::strerror(opened.error));
}

// Everything that can refuse the file, before anything of the machine changes.
bool read_walker_file(int descriptor, const std::string& path, const u8* rom_window, bool show_box,
                      HeldWalker& walker, u8* image) {
    std::vector<u8> file_bytes;
    if (!read_whole_file(descriptor, file_bytes))
        return stop_with(show_box, "Can't read %s: %s", path.c_str(), std::strerror(errno));
    if (is_accepted_rom(file_bytes)) return stop_with(show_box, "%s is the ROM, not a walker's EEPROM", path.c_str());
    std::size_t count = std::min<std::size_t>(file_bytes.size(), EEPROM_SIZE);
    std::copy(file_bytes.begin(), file_bytes.begin() + static_cast<std::ptrdiff_t>(count), image);
    if (count < EEPROM_SIZE) std::fprintf(stderr, "%s: only %zu bytes\n", path.c_str(), count);
    walker.contents = digest_of(file_bytes);
    walker.state = read_state_file(path);
    const StateCheck check = check_state(walker.state.data(), walker.state.count, image, rom_window);
    return !boot_formats_image(image, rom_window, check) ||
           keep_copy_of_foreign_walker(file_bytes, walker.state, path, show_box, walker.copy_path);
}

// A new name: its blank walker's file is made at once, locked before it takes the name, so
// that a second program on the name finds it open. False with errno when it couldn't be made
// (EEXIST: another program made it first).
bool make_blank_walker_file(const std::string& path, const u8* blank, WalkerLock& lock) {
    PreparedReplacement prepared;
    bool made = prepare_replacement(path, blank, EEPROM_SIZE, true, prepared) &&
                lock_replacement(prepared.descriptor) && put_replacement_in_place(prepared);
    int error = prepared.error;
    if (made) adopt_walker_lock(lock, prepared.descriptor);
    finish_replacement(prepared);
    errno = error;
    return made;
}

bool read_only_file(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0222) == 0;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

enum class FileOnDisk { ours, gone, replaced };

// Whether the file under the walker's name is still the one this run opened or last saved:
// the same file (the one it holds locked) with the same contents.
FileOnDisk file_on_disk(const HeldWalker& walker) {
    int named = open(walker.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (named < 0) return errno == ENOENT ? FileOnDisk::gone : FileOnDisk::ours;  // unreadable: saving says why
    struct stat named_status, held_status;
    const int held = walker.lock.descriptor;
    FileOnDisk verdict = FileOnDisk::replaced;
    std::vector<u8> bytes;
    if (held >= 0 && fstat(named, &named_status) == 0 && fstat(held, &held_status) == 0 &&
        same_file(named_status, held_status))
        verdict = !read_whole_file(named, bytes) || digest_of(bytes) == walker.contents ? FileOnDisk::ours
                                                                                             : FileOnDisk::replaced;
    close(named);
    return verdict;
}

// A free name beside PATH for a walker whose file was replaced, with its state's name free too.
std::string free_sibling_of(const std::string& path) {
    for (int number = 1; number < MOST_NUMBERED_NAMES; ++number) {
        const std::string sibling = sibling_path(path, number);
        if (name_is_free(sibling) && name_is_free(state_path_for(sibling))) return sibling;
    }
    return path;
}

// Why a file couldn't be saved, in a few words.
std::string reason_not_saved(const std::string& path, int error) {
    if (read_only_file(path)) return name_of(path) + " is read-only";
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EROFS: return "the disk is read-only";
    case EACCES:
    case EPERM: return "no permission to write in " + folder_of(path);
    default: return std::strerror(error);
    }
}

bool known_as(const HeldWalker& walker, const std::string& path) {
    return std::find(walker.names.begin(), walker.names.end(), path) != walker.names.end();
}

// Probes the folder by making and removing a file under the temporary name saves use.
int folder_write_error(const std::string& path) {
    const std::string probe = temporary_path_for(path + ".probe");
    int descriptor = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) return errno == EEXIST ? 0 : errno;
    close(descriptor);
    unlink(probe.c_str());
    return 0;
}

}  // namespace

bool open_walker_files(HeldWalker& opened_walker, Machine& machine, const std::string& given_path, bool show_box) {
    const std::string path = follow_symbolic_links(given_path);
    if (path.empty()) return stop_with(show_box, "Can't read %s: %s", given_path.c_str(), std::strerror(ELOOP));
    std::vector<u8> image(EEPROM_SIZE, 0xFF);
    HeldWalker walker;
    walker.path = path;
    walker.names = {given_path, path};
    for (int attempt = 0;; ++attempt) {
        OpenedWalkerFile opened = open_and_lock_walker_file(path, opened_walker.lock);
        const bool missing = opened.descriptor < 0 && opened.error == ENOENT && !opened.not_regular;
        if (opened.descriptor >= 0) {
            if (!read_walker_file(opened.descriptor, path, machine.rom_window, show_box, walker, image.data())) {
                close(opened.descriptor);
                return false;
            }
            walker.lock.descriptor = opened.descriptor;
            break;
        }
        if (!missing) return refuse_unopened(opened, given_path, show_box);
        walker.state = read_state_file(path);
        if (make_blank_walker_file(path, image.data(), walker.lock)) {
            walker.made_here = true;
            walker.contents = digest_of(image);
            std::fprintf(stderr, "%s not found: starting a blank walker\n", given_path.c_str());
            break;
        }
        if (errno == EEXIST && attempt + 1 < OPEN_ATTEMPTS) continue;  // another program made it: open that
        // No file can be made here: a blank walker all the same, which its saves report on.
        std::fprintf(stderr, "%s not found: starting a blank walker\n", given_path.c_str());
        walker.must_not_exist = true;
        break;
    }
    release_walker_lock(opened_walker.lock);  // the walker opened before is let go
    opened_walker = std::move(walker);
    std::copy(image.begin(), image.end(), machine.eeprom);
    return true;
}

bool open_eeprom_file(Machine& machine, const std::string& path, bool show_box) {
    return open_walker_files(open_walker, machine, path, show_box);
}

void close_walker_files(HeldWalker& walker) {
    release_walker_lock(walker.lock);
    walker = HeldWalker{};
}

const std::string& walker_file_path() { return open_walker.path; }

const std::string& walker_copy_path() { return open_walker.copy_path; }

StateFile state_read_at_opening(const std::string& eeprom_path) {
    return known_as(open_walker, eeprom_path) ? open_walker.state : read_state_file(eeprom_path);
}

void remove_unsaved_new_walker_file() {
    if (!open_walker.made_here || open_walker.saved || file_on_disk(open_walker) != FileOnDisk::ours) return;
    unlink(open_walker.path.c_str());
    release_walker_lock(open_walker.lock);
}

std::string walker_save_warning() {
    const std::string& path = open_walker.path;
    const std::string suffix = ": this walker's progress won't be saved";
    if (read_only_file(path)) return path + " is read-only" + suffix;
    if (read_only_file(state_path_for(path))) return state_path_for(path) + " is read-only" + suffix;
    if (int error = folder_write_error(path))
        return "Can't write in " + folder_of(path) + " (" + std::strerror(error) + ")" + suffix;
    return "";
}

namespace {

// Saves `walker`'s files when one is given (wherever they are now), else the files at PATH.
SaveOutcome save_files(HeldWalker* walker, Machine& machine, const std::string& given_path, u64 owed_ms) {
    SaveOutcome outcome;
    outcome.path = given_path;
    bool must_not_exist = false;
    WalkerLock unheld;  // a file of no open walker is locked only for its replacement
    WalkerLock& lock = walker != nullptr ? walker->lock : unheld;
    if (walker != nullptr) {  // an open walker, wherever it is saved now
        const std::string& path = walker->path;
        outcome.path = path;
        must_not_exist = walker->must_not_exist;
        const FileOnDisk on_disk = must_not_exist ? FileOnDisk::gone : file_on_disk(*walker);
        if (on_disk == FileOnDisk::gone) must_not_exist = true;
        if (on_disk == FileOnDisk::replaced) {
            outcome.path = free_sibling_of(path);
            must_not_exist = true;
            outcome.notice = path + " was replaced on the disk while this walker ran: saving it as " + outcome.path +
                             " instead";
        }
    }
    const std::string state_path = state_path_for(outcome.path);
    const u64 now_ms = wall_clock_ms();
    const std::vector<u8> state = state_file_bytes(machine, now_ms > owed_ms ? now_ms - owed_ms : 0);
    PreparedReplacement eeprom_file;
    PreparedReplacement state_file;
    // Both files are complete on the disk before either takes its name.
    bool eeprom_ready = prepare_replacement(outcome.path, machine.eeprom, EEPROM_SIZE, must_not_exist, eeprom_file) &&
                        lock_replacement(eeprom_file.descriptor);
    bool state_ready = eeprom_ready && prepare_replacement(state_path, state.data(), state.size(), false, state_file);
    // A name too long for the state to have one: no state can stand beside this image, old or
    // new, so the image is saved alone.
    const bool state_impossible = eeprom_ready && !state_ready && state_file.error == ENAMETOOLONG;
    bool state_saved = state_ready && put_pair_in_place(eeprom_file, state_file);
    outcome.saved = state_saved || (state_impossible && put_replacement_in_place(eeprom_file));
    if (outcome.saved) adopt_walker_lock(lock, eeprom_file.descriptor);
    release_walker_lock(unheld);
    if (outcome.saved && walker != nullptr) {
        if (outcome.path != walker->path) walker->names.push_back(outcome.path);
        walker->path = outcome.path;
        walker->saved = true;
        walker->must_not_exist = false;
        walker->contents = sha1_of(machine.eeprom, EEPROM_SIZE);
    }
    const int error = eeprom_file.error != 0 ? eeprom_file.error : state_file.error;
    finish_replacement(eeprom_file);
    finish_replacement(state_file);
    if (outcome.saved) sync_folder_of(outcome.path);
    if (outcome.saved && !outcome.notice.empty()) std::fprintf(stderr, "%s\n", outcome.notice.c_str());
    if (!outcome.saved) {
        outcome.notice.clear();
        outcome.problem = reason_not_saved(eeprom_file.error != 0 || state_file.error == 0 ? outcome.path : state_path,
                                           error != 0 ? error : EIO);
        std::fprintf(stderr, "couldn't save %s\n", outcome.path.c_str());
    }
    if (!state_saved) std::fprintf(stderr, "couldn't save %s\n", state_path.c_str());
    return outcome;
}

}  // namespace

SaveOutcome save_walker_files(Machine& machine, const std::string& path, u64 owed_ms) {
    return save_files(known_as(open_walker, path) ? &open_walker : nullptr, machine, path, owed_ms);
}

SaveOutcome save_walker_files(HeldWalker& walker, Machine& machine, u64 owed_ms) {
    return save_files(&walker, machine, walker.path, owed_ms);
}
