// stepwalker-inspect: the report of a walker file, as text or JSON, and its pictures as a PNG.
#include <cstdio>
#include <filesystem>

#include "tools/inspect/image_view.h"
#include "tools/inspect/inspect_options.h"
#include "tools/inspect/inspect_walker.h"
#include "tools/inspect/picture_sheet.h"
#include "tools/inspect/report_json.h"
#include "tools/inspect/report_text.h"
#include "tools/inspect/report_words.h"

namespace {

int fail(const std::string& reason) {
    std::fprintf(stderr, "stepwalker-inspect: %s\n", reason.c_str());
    return INSPECT_FAILED;
}

// The pictures never go over the walker's own files.
bool is_walker_file(const std::string& output, const InspectOptions& options, const WalkerFiles& files) {
    std::error_code code;
    for (const std::string& kept : {options.eeprom_path, files.state_path}) {
        if (output == kept || std::filesystem::equivalent(output, kept, code)) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    InspectOptions options;
    std::string error;
    if (!parse_inspect_options(argc, argv, options, error)) return fail(error + " (see --help)");
    if (options.show_help) {
        print_inspect_help(stdout);
        return INSPECT_OK;
    }
    RomSignature rom;
    if (!find_rom_signature(options.rom_path, rom, error)) return fail(error);
    WalkerFiles files;
    if (!read_walker_files(options.eeprom_path, files, error)) return fail(error);
    if (options.pictures_path && is_walker_file(*options.pictures_path, options, files))
        return fail("won't write the pictures over " + *options.pictures_path);

    WalkerReport report = inspect_walker(files, rom);
    std::string out = options.json ? json_report(report) : text_report(report);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    if (options.pictures_path) {
        if (!write_picture_sheet(ImageView(files.eeprom.data()), report, *options.pictures_path, error)) return fail(error);
    }
    if (!report.has_problems()) return INSPECT_OK;
    std::string summary = joined(report.problems(), "; ");
    std::fprintf(stderr, "stepwalker-inspect: %s: %s\n", options.eeprom_path.c_str(), summary.c_str());
    return INSPECT_PROBLEMS;
}
