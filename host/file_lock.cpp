/*
 * Locks a walker file with flock, whose lock belongs to the open file rather than to the process,
 * so holding it means keeping a descriptor open. A start passes the descriptor from
 * open_and_lock_walker_file to hold_walker_lock; a save locks its new file with lock_replacement,
 * then passes it to adopt_walker_lock. WalkerLock owns its descriptor, and closing the last
 * duplicate frees the lock.
 */
#include "host/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int OPEN_ATTEMPTS = 8;  // another run may rename a new file into place meanwhile

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool holds(const WalkerLock& lock, const struct stat& file) {
    struct stat held;
    return lock.descriptor >= 0 && fstat(lock.descriptor, &held) == 0 && same_file(held, file);
}

}  // namespace

OpenedWalkerFile open_and_lock_walker_file(const std::string& path, const WalkerLock& held) {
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
        if (holds(held, opened)) {  // the walker already held: share its lock
            close(descriptor);
            // A second flock through the fresh open would be refused even within this program, so
            // the result is a duplicate of the held descriptor, which shares its lock.
            result.descriptor = fcntl(held.descriptor, F_DUPFD_CLOEXEC, 0);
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
        // A new file took the name in between: this lock is on the old one, so it goes and the
        // name is opened again.
        close(descriptor);
    }
    // EAGAIN equals EWOULDBLOCK on Linux, so open_elsewhere, still false here, tells this case
    // from a lock held by another program.
    result.error = EAGAIN;
    return result;
}

// The descriptor must not be the one already held, which is closed first; -1 leaves no lock.
void hold_walker_lock(WalkerLock& lock, int descriptor) {
    if (lock.descriptor >= 0) close(lock.descriptor);
    lock.descriptor = descriptor;
}

void release_walker_lock(WalkerLock& lock) { hold_walker_lock(lock, -1); }

bool locked_elsewhere(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(descriptor);  // a lock taken here goes with it
    return locked;
}

bool lock_replacement(int descriptor) { return flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

void adopt_walker_lock(WalkerLock& lock, int descriptor) {
    int kept = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);  // the replacement's own descriptor is closed after the save
    // Without a duplicate, `lock` stays on the old file.
    if (kept < 0) return;
    hold_walker_lock(lock, kept);
}
