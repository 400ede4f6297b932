#include "host/file_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/walker_names.h"

namespace {

constexpr mode_t NEW_FILE_MODE = 0666;  // narrowed by the user's umask, as any new file is

// FNV-1a: a short, stable digest of a file name.
u64 name_digest(const std::string& name) {
    u64 digest = 0xCBF29CE484222325ull;
    for (unsigned char c : name) digest = (digest ^ c) * 0x100000001B3ull;
    return digest;
}

mode_t umask_mode(mode_t mode) {
    mode_t mask = umask(0);
    umask(mask);
    return mode & ~mask;
}

bool write_all(int descriptor, const u8* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = ENOSPC;  // a write that takes nothing: the disk is full
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// The mode the new file gets, or false (errno set) when PATH must not be replaced.
bool mode_for_replacement(const std::string& path, mode_t& mode) {
    struct stat existing;
    if (stat(path.c_str(), &existing) != 0) {
        mode = umask_mode(NEW_FILE_MODE);
        return errno == ENOENT;
    }
    if (!S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if ((existing.st_mode & 0222) == 0) {  // read-only by its permission bits: root respects them too
        errno = EACCES;
        return false;
    }
    mode = existing.st_mode & 07777;
    return true;
}

// Renames without replacing a file that appeared under the name meanwhile. File systems
// without that kind of rename get a hard link and an unlink, and failing that a plain rename.
int rename_without_replacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());  // the new name is in place either way
        return 0;
    }
    if (errno == EEXIST) return -1;
    return rename(from.c_str(), to.c_str());
}

bool failed(PreparedReplacement& prepared) {
    prepared.error = errno;
    return false;
}

// Puts one replacement in place so that it can be taken back: by a swap with the old file
// where the file system has one, by a plain rename where there was no old file.
bool place(PreparedReplacement& prepared) {
    const char* from = prepared.temporary_path.c_str();
    const char* to = prepared.path.c_str();
    if (prepared.must_not_exist) {
        if (rename_without_replacing(prepared.temporary_path, prepared.path) != 0) return failed(prepared);
        prepared.placed = prepared.restorable = true;
        return true;
    }
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
        prepared.placed = prepared.exchanged = prepared.restorable = true;
        return true;
    }
    const bool nothing_there = errno == ENOENT;
    if (!nothing_there && errno != EINVAL && errno != ENOSYS) return failed(prepared);
    if (rename(from, to) != 0) return failed(prepared);
    prepared.placed = true;
    prepared.restorable = nothing_there;
    return true;
}

// Takes a placed replacement back: the old file (or no file) under PATH again.
void take_back(PreparedReplacement& prepared) {
    const char* from = prepared.temporary_path.c_str();
    const char* to = prepared.path.c_str();
    bool undone = prepared.exchanged ? renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0
                                     : rename(to, from) == 0;
    if (!undone) return;
    prepared.placed = prepared.exchanged = false;
}

}  // namespace

std::string temporary_path_for(const std::string& path) {
    char name[40];
    std::snprintf(name, sizeof name, ".stepwalker-%016llx.tmp", static_cast<unsigned long long>(name_digest(name_of(path))));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(name) : path.substr(0, slash + 1) + name;
}

bool prepare_replacement(const std::string& path, const u8* bytes, std::size_t count, bool must_not_exist,
                         PreparedReplacement& prepared) {
    prepared = PreparedReplacement{};
    prepared.path = path;
    prepared.temporary_path = temporary_path_for(path);
    prepared.must_not_exist = must_not_exist;
    mode_t mode;
    if (!mode_for_replacement(path, mode)) return failed(prepared);
    // O_NOFOLLOW: a link planted at the temporary name never redirects the write.
    prepared.descriptor =
        open(prepared.temporary_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (prepared.descriptor < 0) return failed(prepared);
    bool written = fchmod(prepared.descriptor, mode) == 0;
    written = written && write_all(prepared.descriptor, bytes, count);
    written = written && fsync(prepared.descriptor) == 0;
    if (!written) {
        failed(prepared);
        finish_replacement(prepared);
    }
    return written;
}

bool put_replacement_in_place(PreparedReplacement& prepared) {
    int renamed = prepared.must_not_exist ? rename_without_replacing(prepared.temporary_path, prepared.path)
                                          : rename(prepared.temporary_path.c_str(), prepared.path.c_str());
    if (renamed != 0) return failed(prepared);
    prepared.placed = true;
    return true;
}

bool put_pair_in_place(PreparedReplacement& first, PreparedReplacement& second) {
    if (!place(first)) return false;
    if (place(second)) return true;
    if (first.restorable) take_back(first);
    return false;
}

void finish_replacement(PreparedReplacement& prepared) {
    if (prepared.descriptor >= 0) close(prepared.descriptor);
    prepared.descriptor = -1;
    // Left under the temporary name: the new file when it never took PATH, the old one after a swap.
    if (!prepared.temporary_path.empty() && (!prepared.placed || prepared.exchanged))
        unlink(prepared.temporary_path.c_str());
    prepared.temporary_path.clear();
}

void sync_folder_of(const std::string& path) {
    int folder = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    fsync(folder);
    close(folder);
}

bool replace_file_contents(const std::string& path, const u8* bytes, std::size_t count) {
    PreparedReplacement prepared;
    if (!prepare_replacement(path, bytes, count, false, prepared)) return false;
    bool placed = put_replacement_in_place(prepared);
    finish_replacement(prepared);
    if (placed) sync_folder_of(path);
    return placed;
}
