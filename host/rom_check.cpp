/*
 * Finds a ROM image, checks its size and SHA-1 digest, keeps a copy in the installed place and
 * hands the caller its last bytes. find_and_install_rom drives it all: it settles on one path, has
 * verify_rom_file read and judge it, and lets check_candidate report what is wrong. The image
 * stays in memory from the check to the copy, so the bytes used are the very ones that were
 * verified.
 */
#include "host/rom_check.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/file_dialog.h"
#include "host/file_replace.h"
#include "host/message_box.h"

#ifndef STEPWALKER_EXTRA_ROM_SHA1
#define STEPWALKER_EXTRA_ROM_SHA1 ""
#endif

namespace {

constexpr const char* WORKING_DIRECTORY_ROM = "PWROM.bin";

// Drops white space anywhere, not just at the ends. The casts to unsigned char are needed because
// the cctype functions are undefined for negative values.
std::string lower_case_trimmed(const std::string& text) {
    std::string result;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool is_accepted(const std::string& digest) {
    for (const std::string& accepted : accepted_rom_digests())
        if (accepted == digest) return true;
    return false;
}

// True for anything under that name, a directory too; whether it can be read shows up in
// verify_rom_file.
bool file_exists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

// Reports a fatal ROM error on standard error and, in interactive runs, in a message box.
void report_rom_error(const RomSearch& search, const char* text) {
    std::fprintf(stderr, "%s\n", text);
    if (search.prompts_allowed) show_error_box(text);
}

// Silent for a valid candidate; for the others it reports one message and returns false. snprintf
// cuts a very long path short to fit the buffer.
bool check_candidate(const RomSearch& search, const std::string& path, RomCandidate& candidate) {
    char message[1200];
    switch (candidate.verdict) {
    case RomVerdict::valid:
        return true;
    case RomVerdict::unreadable:
        std::snprintf(message, sizeof message, "Can't open the ROM %s", path.c_str());
        break;
    case RomVerdict::wrong_size:
        std::snprintf(message, sizeof message, "%s isn't a ROM dump of the walker: it should be exactly 48 KB",
                      path.c_str());
        break;
    case RomVerdict::wrong_digest:
        std::snprintf(message, sizeof message, "%s isn't the walker's ROM: its SHA-1 digest is %s", path.c_str(),
                      candidate.digest.c_str());
        break;
    }
    report_rom_error(search, message);
    return false;
}

// A copy that is already installed and the same is left alone, and nothing is said.
bool installed_copy_matches(const std::string& installed_path, const std::vector<u8>& image) {
    // A missing or damaged installed copy doesn't match either, so it gets replaced.
    RomCandidate installed = verify_rom_file(installed_path);
    return installed.verdict == RomVerdict::valid && installed.image == image;
}

std::optional<std::string> ask_for_rom() {
    return ask_for_file("Choose the walker's ROM dump (PWROM.bin, 48 KB)",
                        {{"ROM dump (*.bin)", "*.bin"}, {"All files", "*.*"}}, FileChoice::existing_file);
}

}  // namespace

std::string sha1_hex(const u8* bytes, std::size_t count) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives an empty string, which is_accepted never finds, as
    // accepted_rom_digests leaves empty entries out.
    if (EVP_Digest(bytes, count, digest, &length, EVP_sha1(), nullptr) != 1) return "";
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits and the closing zero fill `pair`; SHA-1's 20 bytes give 40 characters.
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::vector<std::string> accepted_rom_digests() {
    std::vector<std::string> digests = {OPEN_ROM_SHA1};
    std::string extras = STEPWALKER_EXTRA_ROM_SHA1;
    std::size_t start = 0;
    // Splits at semicolons. For "aa;bb" the pieces start at 0 and 3; the last one ends at 5, so
    // start becomes 6 and the loop stops.
    while (start <= extras.size()) {
        std::size_t end = extras.find(';', start);
        if (end == std::string::npos) end = extras.size();
        std::string digest = lower_case_trimmed(extras.substr(start, end - start));
        if (!digest.empty()) digests.push_back(digest);
        start = end + 1;
    }
    return digests;
}

RomCandidate verify_rom_file(const std::string& path) {
    RomCandidate candidate;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // The verdict is still its default here, unreadable.
    if (file == nullptr) return candidate;
    // One byte more than 48 KB, so that an oversized file shows up as a wrong size.
    candidate.image.resize(ROM_SIZE + 1);
    std::size_t count = std::fread(candidate.image.data(), 1, candidate.image.size(), file);
    std::fclose(file);
    candidate.image.resize(count);
    // The size is settled first, so an image of the wrong size is never hashed and its digest
    // stays empty.
    if (count != ROM_SIZE) {
        candidate.verdict = RomVerdict::wrong_size;
        return candidate;
    }
    candidate.digest = sha1_hex(candidate.image.data(), count);
    candidate.verdict = is_accepted(candidate.digest) ? RomVerdict::valid : RomVerdict::wrong_digest;
    return candidate;
}

bool find_and_install_rom(const RomSearch& search, u8* window) {
    std::string path;
    RomCandidate candidate;
    bool found = false;
    // The first source that applies decides alone: a bad file named by --rom, or a bad PWROM.bin
    // in the working directory, ends in an error, not in a try of the next source.
    if (search.rom_option) {
        path = *search.rom_option;
    } else if (!search.installed_path.empty() &&
               (candidate = verify_rom_file(search.installed_path)).verdict == RomVerdict::valid) {
        path = search.installed_path;  // a damaged installed copy is ignored without a word
        found = true;
    } else if (file_exists(WORKING_DIRECTORY_ROM)) {
        path = WORKING_DIRECTORY_ROM;
    } else if (auto chosen = search.prompts_allowed ? ask_for_rom() : std::nullopt) {
        path = *chosen;
    } else {
        std::fprintf(stderr, "No ROM: pass --rom PWROM.bin, or put PWROM.bin in the working directory or in %s.\n",
                     search.data_folder.empty() ? "the user data folder" : search.data_folder.c_str());
        return false;
    }
    // The installed copy was verified while searching; the other sources have given only a path so
    // far.
    if (!found) {
        candidate = verify_rom_file(path);
        if (!check_candidate(search, path, candidate)) return false;
    }
    // The tests run from cheap to costly, and the file is written only if the path is another one
    // and the contents differ. A failed write only leaves the message out: the verified image is
    // in memory, so the start goes on.
    if (!search.installed_path.empty() && path != search.installed_path &&
        !installed_copy_matches(search.installed_path, candidate.image) &&
        replace_file_contents(search.installed_path, candidate.image.data(), ROM_SIZE))
        std::printf("Installed the ROM as %s\n", search.installed_path.c_str());
    // The image is exactly ROM_SIZE long by now, so the copy of 1338 bytes starts at 47814.
    // `window` must have room for ROM_WINDOW_SIZE bytes.
    std::memcpy(window, candidate.image.data() + (ROM_SIZE - ROM_WINDOW_SIZE), ROM_WINDOW_SIZE);
    return true;
}
