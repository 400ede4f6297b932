// The program's options: parsing, the usage text, --help and --version.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

struct CommandLine {
    std::optional<std::string> rom_path;     // --rom
    int scale = 6;                           // --scale, read as by atoi (held within int); checked by window_scale_is_usable
    double headless_seconds = 0;             // --headless, read as by atof; above 0 selects the runner
    std::optional<std::string> script;       // --script
    std::string shot_path = "screen.pgm";    // --shot
    std::optional<std::string> ir_link;      // --ir LISTENPORT:HOST:PORT
    std::optional<std::string> eeprom_path;  // any other argument; a later one replaces an earlier one
    bool reset = false;                      // --reset: cold boot from the EEPROM, the save state dropped
    bool show_help = false;                  // -h or --help
    bool show_version = false;               // --version
};

// Each of the six value options takes the next argument as its value when one follows;
// any other argument, an option name given last included, becomes the EEPROM path.
CommandLine parse_command_line(int argc, const char* const* argv);

// A window of 96·scale by 64·scale pixels needs a scale of 1 to 16; otherwise reports
// "--scale wants a whole number from 1 to 16" on standard error and returns false.
bool window_scale_is_usable(int scale);

// The one-line usage text, with the program name.
void print_usage(std::FILE* stream, const char* program_name);
// The usage line followed by what each option and key does (for --help).
void print_help(std::FILE* stream, const char* program_name);
// "stepwalker " and the version.
void print_version(std::FILE* stream);
