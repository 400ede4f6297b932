// A malformed asset stops packgen with "FILE:LINE: what is wrong" and a failing status, so that
// the build stops at the line to fix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

// Each row is one text substitution in a fresh copy of the asset folder, with `file` relative to
// that folder. The first place where `original` occurs is the one changed, so it must be specific
// enough to hit the intended line.
struct BrokenAsset {
    const char* file;
    const char* original;  // text of one line of that file
    const char* broken;    // what it becomes
    const char* complaint;  // empty: the pack still builds
    const char* reported_at = nullptr;  // text of the line named, when not the changed one
};

// The row whose `original` and `broken` are equal is the control: it shows that an untouched copy
// builds, so the other failures come from their change. In the pictures row, a row of 8 characters
// loses one, hence the "7 characters wide" in the complaint.
const BrokenAsset CASES[] = {
    {"messages.txt", "message 0  \"Connecting...\"", "message 0  \"Connecting...", "no closing quote"},
    {"messages.txt", "message 23 \"Where is it hidden?\"", "message 23 \"Where oh where is it hidden now?\"",
     "pixels wide"},
    {"pictures_ui.txt", "..####..", "..####.", "this row is 7 characters wide"},
    {"messages.txt", "Connecting...", "Connecting...", ""},
    {"routes/meadow_lane.txt", "item \"Old Map\"", "item \"Star Candy\"", "already has this item"},
    {"routes/meadow_lane.txt", "creature \"Burrbun\"", "creature \"Burbun\"", "no creature is named \"Burbun\""},
    {"routes/meadow_lane.txt", "steps 3000  chance 25", "steps 3000  chance 125", "out of range"},
    {"routes/meadow_lane.txt", "route 1 ", "route 0 ", "out of range"},
    {"creatures/pipkin.txt", "pal 1 level 5", "pal 12 level 5", "pal 1 is missing"},
    {"creatures/burrbun.txt", "picture large 64x48 frames 2", "picture large 64x48 frames 1", "must be 64x48 with 2 frames"},
    {"items.txt", "item 0x0202 \"Old Map\"", "item 0x0201 \"Old Map\"", "given twice"},
    {"sounds.txt", "  C6/32\n", "  G6/32\n", "outside the ROM's note table"},
    {"texts.txt", "\"Meet Pals\"", "\"Meet Pals {cat}\"", "no glyph {cat}"},
    {"walker.txt", "0x5C u8 1 ", "0x5A u16be 1 ", "already set"},
};

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int line_of(const std::string& text, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset; ++i) line += text[i] == '\n';
    return line;
}

TEST(PackgenErrors, AMalformedAssetNamesItsFileAndLine) {
    fs::path sources = fs::path(STEPWALKER_SOURCE_DIR) / "assets" / "pack";
    // The process number in the name keeps test processes that run side by side out of each
    // other's files.
    fs::path work = fs::temp_directory_path() / ("packgen-errors-" + std::to_string(::getpid()));
    for (const BrokenAsset& broken : CASES) {
        SCOPED_TRACE(std::string(broken.file) + ": " + broken.broken);
        // Starting from an empty folder keeps one case's broken asset and outputs from reaching
        // the next.
        fs::remove_all(work);
        fs::create_directories(work);
        fs::copy(sources, work / "pack", fs::copy_options::recursive);
        fs::path file = work / "pack" / broken.file;
        std::string text = read_text(file);
        std::size_t at = text.find(broken.original);
        ASSERT_NE(at, std::string::npos) << "the case no longer matches the asset";
        // `at` still points at the changed line afterwards, because the text before it is
        // untouched.
        text.replace(at, std::string(broken.original).size(), broken.broken);
        // The temporary stream closes at the end of this statement, so the file is fully written
        // before packgen reads it.
        std::ofstream(file) << text;

        std::string command = build_path("tools/packgen/packgen") + " " + (work / "pack").string() + " " +
                              build_path("PWROM.bin") + " " + (work / "out.bin").string() + " " +
                              (work / "out.writes").string() + " 2> " + (work / "stderr.txt").string();
        int status = std::system(command.c_str());
        std::string complaint = read_text(work / "stderr.txt");
        if (std::string(broken.complaint).empty()) {
            EXPECT_EQ(status, 0) << complaint;
            continue;
        }
        EXPECT_NE(status, 0);
        std::size_t named = broken.reported_at ? text.find(broken.reported_at) : at;
        std::string where = file.string() + ":" + std::to_string(line_of(text, named)) + ": ";
        // `rfind` from position 0 matches at the very start only, so the complaint must open with
        // the file and line.
        EXPECT_EQ(complaint.rfind(where, 0), 0u) << complaint;
        EXPECT_NE(complaint.find(broken.complaint), std::string::npos) << complaint;
    }
    fs::remove_all(work);
}

}  // namespace
