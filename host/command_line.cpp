/*
 * Turns the argument list into a CommandLine and prints the usage, help and version texts.
 * Arguments are read once from left to right, and a later one replaces an earlier one that sets
 * the same field. Parsing only records what was asked: it prints nothing and doesn't check the
 * scale's range, which is left to window_scale_is_usable.
 */
#include "host/command_line.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/window_keys.h"

#ifndef STEPWALKER_VERSION
// A build that defines the version itself must give it as a quoted string, since it is printed
// with %s.
#define STEPWALKER_VERSION "unknown"
#endif

namespace {

constexpr int LARGEST_SCALE = 16;  // 1536 × 1024 pixels: larger windows fit no screen

// atoi's reading (leading blanks, a sign, digits, whatever follows ignored), without its
// undefined result for numbers beyond int: those are held at the nearest end of the range.
int read_as_atoi(const char* text) {
    // Text without a leading number gives 0 and "4x" gives 4. Where long is no wider than int the
    // two tests below never hold, and strtol itself stops at the ends of the range.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// This list and the chain in apply_value_option have to name the same options: one listed only
// here would swallow its value without effect, and one handled only there would never be reached.
bool is_value_option(const char* argument) {
    static const char* const names[] = {"--rom", "--scale", "--headless", "--script", "--shot", "--ir"};
    for (const char* name : names)
        if (std::strcmp(argument, name) == 0) return true;
    return false;
}

void apply_value_option(CommandLine& options, const char* name, const char* value) {
    if (std::strcmp(name, "--rom") == 0) options.rom_path = value;
    else if (std::strcmp(name, "--scale") == 0) options.scale = read_as_atoi(value);
    else if (std::strcmp(name, "--headless") == 0) options.headless_seconds = std::atof(value);
    else if (std::strcmp(name, "--script") == 0) options.script = value;
    else if (std::strcmp(name, "--shot") == 0) options.shot_path = value;
    else if (std::strcmp(name, "--ir") == 0) options.ir_link = value;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
    CommandLine options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // The bound keeps the null pointer that ends argv from being handed on as a value.
        if (is_value_option(argument) && i + 1 < argc) {
            apply_value_option(options, argument, argv[i + 1]);
            // Steps over the value, so that in "--scale 4 walker.bin" the 4 isn't taken for the
            // EEPROM path.
            ++i;
        } else if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            options.show_help = true;
        } else if (std::strcmp(argument, "--reset") == 0) {
            options.reset = true;
        } else if (std::strcmp(argument, "--version") == 0) {
            options.show_version = true;
        } else {
            // The last path given wins: "a.bin b.bin" opens b.bin.
            options.eeprom_path = argument;
        }
    }
    return options;
}

bool window_scale_is_usable(int scale) {
    // This also turns down a scale that wasn't a number, because read_as_atoi made it 0.
    if (scale >= 1 && scale <= LARGEST_SCALE) return true;
    std::fprintf(stderr, "--scale wants a whole number from 1 to %d\n", LARGEST_SCALE);
    return false;
}

// The caller picks the stream, so the same line can serve as requested help or as an error
// message.
void print_usage(std::FILE* stream, const char* program_name) {
    std::fprintf(stream, "usage: %s [--rom PWROM.bin] [--scale N] [--headless S [--script ...] [--shot F]] EEPROM.bin\n",
                 program_name);
}

void print_help(std::FILE* stream, const char* program_name) {
    print_usage(stream, program_name);
    std::fputs("\n"
               "Opens the walker whose 64 KB EEPROM image is EEPROM.bin (a new name starts a blank walker)\n"
               "and keeps a save state beside it in EEPROM.bin.state. Both are written every minute and\n"
               "at the end. The window runs the time the walker spent closed before it shows it.\n"
               "\n"
               "  --rom PATH               the walker's 48 KB ROM dump; installed into the user data folder\n"
               "  --scale N                window size factor (default 6)\n"
               "  --headless S             run S seconds of device time without a window, then save\n"
               "  --script TEXT            headless input: TIME:KEYS entries separated by ',' (keys E L R,\n"
               "                           motion W walking, U running), e.g. 0:W,10:,12:E,12.1:\n"
               "  --shot PATH              headless screenshot, PGM, or PNG when PATH ends in .png\n"
               "                           (default screen.pgm)\n"
               "  --ir LISTENPORT:HOST:PORT carry the infrared port over UDP to one peer\n"
               "  --reset                  start the walker afresh from its EEPROM, dropping the save state,\n"
               "                           as when its battery is taken out (a way off any screen)\n"
               "  -h, --help               show this text\n"
               "  --version                show the version\n"
               "\n"
               "Keys in the window (also under Help > Keys):\n",
               stream);
    // The key lines come from the table in window_keys.h, so a key added there shows up here
    // without a change. Two spaces, a column of 23 and two more spaces line the actions up with
    // the option descriptions above; a longer key name isn't cut but pushes its action to the
    // right.
    for (int i = 0; i < KEY_HELP_COUNT; ++i) std::fprintf(stream, "  %-23s  %s\n", KEY_HELP[i].keys, KEY_HELP[i].action);
    std::fputs("Drop a walker's EEPROM file on the window to save this walker and open that one.\n", stream);
}

void print_version(std::FILE* stream) { std::fprintf(stream, "stepwalker %s\n", STEPWALKER_VERSION); }
