#include "host/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int OPEN_ATTEMPTS = 8;  // another run may rename a new file into place meanwhile

int held_lock = -1;  // the walker's file this run has locked, for the whole run

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool holds(const struct stat& file) {
    struct stat held;
    return fstat(held_lock, &held) == 0 && same_file(held, file);
}

}  // namespace

OpenedWalkerFile open_and_lock_walker_file(const std::string& path) {
    OpenedWalkerFile result;
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
        int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0) {
            result.error = errno;
            return result;
        }
        struct stat opened;
        if (fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            result.error = S_ISDIR(opened.st_mode) ? EISDIR : 0;
            result.not_regular = true;
            close(descriptor);
            return result;
        }
        if (held_lock >= 0 && holds(opened)) {  // our own walker: share its lock
            close(descriptor);
            result.descriptor = fcntl(held_lock, F_DUPFD_CLOEXEC, 0);
            result.error = result.descriptor < 0 ? errno : 0;
            return result;
        }
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            result.error = errno;
            result.open_elsewhere = errno == EWOULDBLOCK;
            close(descriptor);
            return result;
        }
        // The lock counts only if the file is still the one under the walker's name.
        struct stat named;
        if (stat(path.c_str(), &named) == 0 && same_file(opened, named)) {
            result.descriptor = descriptor;
            return result;
        }
        close(descriptor);
    }
    result.error = EAGAIN;
    return result;
}

void hold_walker_lock(int descriptor) {
    if (held_lock >= 0) close(held_lock);
    held_lock = descriptor;
}

bool walker_lock_held() { return held_lock >= 0; }

int walker_lock_descriptor() { return held_lock; }

void release_walker_lock() { hold_walker_lock(-1); }

bool lock_replacement(int descriptor) { return flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

void adopt_walker_lock(int descriptor) {
    int kept = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);  // the replacement's own descriptor is closed after the save
    if (kept < 0) return;
    if (held_lock >= 0) close(held_lock);
    held_lock = kept;
}
