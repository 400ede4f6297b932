/*
 * Decides whether the picture sheet may be written to a path, without writing anything itself. The
 * path is compared with the files the inspector reads, then its status is tested: a folder, or an
 * existing file that doesn't start with the PNG signature, is refused with the reason in error. A
 * path where nothing exists yet passes the status tests.
 */
#include "tools/inspect/picture_target.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr std::array<unsigned char, 8> PNG_SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool starts_like_png(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::array<unsigned char, 8> head{};
    // A file shorter than eight bytes fails the length test, so an existing empty file is not
    // taken for a PNG.
    bool read = std::fread(head.data(), 1, head.size(), file) == head.size();
    std::fclose(file);
    return read && head == PNG_SIGNATURE;
}

// The same file: one path names the other through links or dots, or both name one inode.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code code;
    if (fs::equivalent(a, b, code)) return true;
    // equivalent() can't compare a file that doesn't exist yet, so the resolved names are compared
    // instead.
    fs::path left = fs::weakly_canonical(a, code);
    if (code) return false;
    fs::path right = fs::weakly_canonical(b, code);
    return !code && left == right;
}

}  // namespace

bool picture_target_is_safe(const std::string& output, const std::vector<std::string>& files_read, std::string& error) {
    const std::string refused = "won't write the pictures over " + output + ": ";
    for (const std::string& read : files_read) {
        if (!read.empty() && same_file(output, read)) {
            error = refused + "the inspector reads it";
            return false;
        }
    }
    std::error_code code;
    fs::file_status status = fs::status(output, code);
    if (fs::is_directory(status)) {
        error = refused + "it is a folder";
        return false;
    }
    if (fs::exists(status) && !starts_like_png(output)) {
        error = refused + "it exists and isn't a PNG";
        return false;
    }
    return true;
}
