/*
 * Reads the command line in a single pass from left to right and prints the help text. Each
 * argument is an option, an option's value or the one walker file; the first that can't be used
 * ends the parse with a reason in `error`. Options may stand before or after the file name, and
 * only after the loop is a missing file noticed.
 */
#include "tools/inspect/inspect_options.h"

#include <cstring>

namespace {

// Moves `i` on to the value, so the caller's loop doesn't read it again as an argument. The value
// may begin with a dash: whatever follows --rom is taken as its path. A missing or empty value is
// refused, and `value` is then left as it was.
bool take_value(int argc, const char* const* argv, int& i, std::optional<std::string>& value, std::string& error) {
    const char* name = argv[i];
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        error = std::string(name) + " needs a value";
        return false;
    }
    value = argv[++i];
    return true;
}

}  // namespace

bool parse_inspect_options(int argc, const char* const* argv, InspectOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            // Help ends the parse at once, so no file is needed and later arguments aren't looked
            // at. An error in an earlier argument still comes first.
            options.show_help = true;
            return true;
        }
        if (std::strcmp(argument, "--json") == 0) {
            options.json = true;
        } else if (std::strcmp(argument, "--pictures") == 0) {
            if (!take_value(argc, argv, i, options.pictures_path, error)) return false;
        } else if (std::strcmp(argument, "--rom") == 0) {
            if (!take_value(argc, argv, i, options.rom_path, error)) return false;
        } else if (argument[0] == '-' && argument[1] != '\0') {
            // A single "-" doesn't come here: it has no second character and is taken as a file
            // name.
            error = std::string("unknown option ") + argument;
            return false;
        } else if (!options.eeprom_path.empty()) {
            error = "one walker file at a time (" + options.eeprom_path + " and " + argument + ")";
            return false;
        } else if (argument[0] == '\0') {
            // Refused here because an empty eeprom_path means "no file yet" to the tests above and
            // below.
            error = "the walker file name is empty";
            return false;
        } else {
            options.eeprom_path = argument;
        }
    }
    if (options.eeprom_path.empty()) {
        error = "no walker file given";
        return false;
    }
    return true;
}

// The exit statuses are spelled out in this text, so a change to the INSPECT_ constants has to be
// made here too.
void print_inspect_help(std::FILE* stream) {
    std::fputs(
        "usage: stepwalker-inspect FILE.bin [--json] [--pictures OUT.png] [--rom PATH]\n"
        "Shows what a walker's EEPROM file holds: whether it is formatted for the ROM, its owner,\n"
        "companion and route, steps and watts, the seven-day history, what it caught, found and\n"
        "received, the event journal, the partner history, special flags and which redundant\n"
        "records are damaged. The live counters come from FILE.bin.state when the program would\n"
        "restore it. The content pack's names stand beside its ids when its library is found\n"
        "(pack/library.txt beside the program, or in the installed share/stepwalker/).\n"
        "It only reads: neither file is ever written.\n"
        "\n"
        "  --json            the same report as one JSON document (fields: see the README)\n"
        "  --pictures FILE   also write a labelled PNG of the walker's pictures (never over a\n"
        "                    file it reads, nor over an existing file that isn't a PNG)\n"
        "  --rom PATH        the ROM to compare the identity bytes with (default: the installed\n"
        "                    copy, then PWROM.bin in the working folder)\n"
        "  -h, --help        this text\n"
        "\n"
        "Exit status: 0 the walker is fine; 2 the report lists problems (damaged records, a file\n"
        "of the wrong size, a walker not formatted for the ROM, a save state the program won't use);\n"
        "1 nothing could be reported (bad arguments, an unreadable file, pictures not written).\n",
        stream);
}
