// The inspector's command line: stepwalker-inspect FILE.bin [--json] [--pictures OUT.png] [--rom PATH]
#pragma once

#include <cstdio>
#include <optional>
#include <string>

struct InspectOptions {
    std::string eeprom_path;
    bool json = false;
    std::optional<std::string> pictures_path;
    std::optional<std::string> rom_path;
    bool show_help = false;
};

// False with a one-line reason for arguments it can't use.
bool parse_inspect_options(int argc, const char* const* argv, InspectOptions& options, std::string& error);

void print_inspect_help(std::FILE* stream);

// Exit statuses.
constexpr int INSPECT_OK = 0;        // the report was made and found nothing wrong
constexpr int INSPECT_FAILED = 1;    // bad arguments, an unreadable file, pictures not written
constexpr int INSPECT_PROBLEMS = 2;  // the report was made and lists problems
