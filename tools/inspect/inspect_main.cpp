// stepwalker-inspect: the report of a walker file, as text or JSON, and its pictures as a PNG.
#include <cstdio>
#include <string>
#include <vector>

#include "host/pack_folder.h"
#include "host/save_state.h"
#include "tools/inspect/image_view.h"
#include "tools/inspect/inspect_options.h"
#include "tools/inspect/inspect_walker.h"
#include "tools/inspect/pack_names.h"
#include "tools/inspect/picture_sheet.h"
#include "tools/inspect/picture_target.h"
#include "tools/inspect/report_json.h"
#include "tools/inspect/report_text.h"
#include "tools/inspect/report_words.h"

namespace {

// Returns the exit status so that main can print the reason and leave in one statement.
int fail(const std::string& reason) {
    std::fprintf(stderr, "stepwalker-inspect: %s\n", reason.c_str());
    return INSPECT_FAILED;
}

// Every file the report is made from.
std::vector<std::string> files_read(const InspectOptions& options, const RomSignature& rom, const std::string& library) {
    // The paths the picture must not overwrite. The state path is listed whether or not the file
    // exists, and so is each ROM path tried; `library` is empty when there is no pack.
    std::vector<std::string> files = {options.eeprom_path, state_path_for(options.eeprom_path), library};
    files.insert(files.end(), rom.paths_tried.begin(), rom.paths_tried.end());
    return files;
}

// The pack's names beside the ids, when its library is found as the programs find the pack; a
// report without them otherwise.
void name_from_pack(WalkerReport& report, const std::string& pack_folder) {
    ContentLibrary library;
    // A library that won't load isn't an error for the report, so the message is dropped and the
    // ids stand alone.
    std::string ignored;
    if (!pack_folder.empty() && load_content_library(pack_folder, library, ignored))
        name_from_library(report, library, content_library_path(pack_folder));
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
    // Fails only when the search itself reports an error; a signature without bytes is carried on
    // and shows as not checked.
    if (!find_rom_signature(options.rom_path, rom, error)) return fail(error);
    const std::string pack_folder = find_pack_folder();
    const std::string library = pack_folder.empty() ? "" : content_library_path(pack_folder);
    // Asked before the walker file is read and before any output, so a refused target leaves
    // stdout empty.
    if (options.pictures_path && !picture_target_is_safe(*options.pictures_path, files_read(options, rom, library), error))
        return fail(error);
    WalkerFiles files;
    if (!read_walker_files(options.eeprom_path, files, error)) return fail(error);

    WalkerReport report = inspect_walker(files, rom);
    // The names go in after decoding and before the text, JSON and picture writers, which all take
    // the same report.
    name_from_pack(report, pack_folder);
    std::string out = options.json ? json_report(report) : text_report(report);
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Flushed so that the report comes out ahead of any message on stderr when both go to the same
    // place.
    std::fflush(stdout);
    if (options.pictures_path) {
        // The report has already been printed by now; a picture that can't be written still makes
        // the exit status INSPECT_FAILED.
        if (!write_picture_sheet(ImageView(files.eeprom.data()), report, *options.pictures_path, error)) return fail(error);
    }
    // Problems don't stop the report. They are repeated on one stderr line and set the exit
    // status, so a script can notice them without parsing stdout.
    if (!report.has_problems()) return INSPECT_OK;
    std::string summary = joined(report.problems(), "; ");
    std::fprintf(stderr, "stepwalker-inspect: %s: %s\n", options.eeprom_path.c_str(), summary.c_str());
    return INSPECT_PROBLEMS;
}
