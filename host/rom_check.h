// Finding, verifying and installing the walker's 48 KB ROM dump, and copying its asset window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/machine.h"

constexpr std::size_t ROM_SIZE = 49152;

// SHA-1 of our open ROM, build/PWROM.bin as the ROM generator makes it from assets/rom.
// A test compares it with the generated file, so changing the ROM assets means changing it here.
constexpr const char* OPEN_ROM_SHA1 = "14877c7809546fdfc83dfb4563af25a6ac836abc";

// Lower-case hex SHA-1 of the bytes (OpenSSL's EVP interface).
std::string sha1_hex(const u8* bytes, std::size_t count);

// Our open ROM's digest, then any given at configure time (-DSTEPWALKER_ROM_SHA1=hex;hex).
std::vector<std::string> accepted_rom_digests();

enum class RomVerdict { valid, unreadable, wrong_size, wrong_digest };

struct RomCandidate {
    RomVerdict verdict = RomVerdict::unreadable;
    std::vector<u8> image;  // what was read, up to 49153 bytes
    std::string digest;     // lower-case hex, when the size was right
};

RomCandidate verify_rom_file(const std::string& path);

struct RomSearch {
    std::optional<std::string> rom_option;  // --rom
    std::string installed_path;             // user data folder + "PWROM.bin"; empty when there is none
    std::string data_folder;                // for the no-ROM message; empty when there is none
    bool prompts_allowed = false;           // interactive runs: file dialog and message box
};

// Searches (--rom, the installed copy, PWROM.bin in the working directory, the file dialog),
// verifies the candidate, installs it when it came from elsewhere, and copies its last
// 1338 bytes into `window`. On failure it has reported and returns false (exit status 1).
bool find_and_install_rom(const RomSearch& search, u8* window);
