// Runs the built romgen on copies of our asset folder: the real folder reproduces the
// build's ROM byte for byte, and a copy with one mistake is refused with FILE:LINE.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

const fs::path SOURCE_ASSETS = fs::path(STEPWALKER_SOURCE_DIR) / "assets" / "rom";

// Binary mode keeps every byte as stored, so the same helper reads asset text, error output and
// the ROM image. A file that can't be opened comes back as an empty string, not as an error.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `status` is the raw value from std::system, good for telling zero from non-zero but not an exit
// code as such. `image` stays empty when no output file exists.
struct RomgenRun {
    int status;
    std::string errors;
    bool wrote_image;
    std::vector<u8> image;
};

class RomgenFixture : public ::testing::Test {
protected:
    fs::path work;

    // The test's name and the process id keep tests that run at the same time in separate folders;
    // a leftover folder of the same name is cleared first. fs::copy without options takes the
    // files directly inside the asset folder, not those of subfolders.
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = fs::path(build_path("romgen-test")) / (std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        fs::copy(SOURCE_ASSETS, work / "assets");
    }
    // This runs after a failed assertion too, so what romgen printed survives only where a test
    // streams it into its message.
    void TearDown() override { fs::remove_all(work); }

    // Replaces the first line of `file` that equals `line` (trimmed of blanks) with `replacement`;
    // returns its 1-based number.
    int change_line(const std::string& file, const std::string& line, const std::string& replacement) {
        fs::path path = work / "assets" / file;
        std::istringstream in(read_text(path));
        std::ostringstream out;
        std::string current;
        int number = 0, changed = 0;
        while (std::getline(in, current)) {
            ++number;
            // Only trailing blanks go, so a searched line must keep its leading ones, as the sine
            // row does. On a blank line find_last_not_of gives npos, and adding 1 wraps to 0: an
            // empty string.
            std::string trimmed = current.substr(0, current.find_last_not_of(" \t\r") + 1);
            // Asset rows can repeat, so only the first match changes. `number` counts lines read,
            // so a replacement that itself contains line breaks doesn't alter the number returned.
            if (changed == 0 && trimmed == line) {
                out << replacement << '\n';
                changed = number;
            } else {
                out << current << '\n';
            }
        }
        // The temporary stream closes at the end of this statement, which puts the whole file on
        // disk before romgen starts.
        std::ofstream(path, std::ios::binary) << out.str();
        // Still 0 when no line matched.
        return changed;
    }

    RomgenRun run() {
        fs::path output = work / "PWROM.bin";
        fs::path errors = work / "errors.txt";
        // Quotes keep paths with blanks whole in the shell, and only the error stream is captured.
        std::string command = "\"" + build_path("tools/romgen/romgen") + "\" \"" + (work / "assets").string() + "\" \"" +
                              output.string() + "\" 2>\"" + errors.string() + "\"";
        int status = std::system(command.c_str());
        // std::system returns after romgen has ended, so both files are final here. Existence
        // alone counts as written: an image left by an earlier run would pass for a new one.
        RomgenRun result{status, read_text(errors), fs::exists(output), {}};
        if (result.wrote_image) {
            std::string bytes = read_text(output);
            result.image.assign(bytes.begin(), bytes.end());
        }
        return result;
    }
};

TEST_F(RomgenFixture, OurAssetsGiveTheBuildsRom) {
    RomgenRun result = run();
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.image, open_rom_image());
}

struct Mistake {
    const char* file;
    const char* line;         // a line of our asset file, as written
    const char* replacement;  // the same line with a mistake
    const char* complaint;    // part of the expected message
    const char* reported_in = nullptr;  // the file named, when not the changed one
};

// Each row breaks one rule and should give one message. In the sine row, for instance, the line
// starts at entry 8 and its sixth number changes from 1960 to 1961, hence entry 8 + 5 = 13; in the
// mood row 75 + 30 = 105 exceeds 100.
const Mistake MISTAKES[] = {
    {"encounter.txt", "80 65 50 35", "80 65 5O 35", "'5O' is not a number"},
    {"encounter.txt", "80 65 50 35", "80 65 50 135", "out of range"},
    {"encounter.txt", "80 65 50 35", "80 65 50", "needs 4 numbers"},
    {"encounter.txt", "25 30   // 4 after the companion evaded a dodge: unsettled", "75 30",
     "add up to more than 100"},
    {"pictures.txt", "..##........##..", "..##........##.", "has 15 pixels, expected 16"},
    {"pictures.txt", "...##...", "...#x...", "'x' is not a pixel level"},
    // The eyebrow pixel is also the rest divisor: the clash is reported at the divisor.
    {"pictures.txt", "...#.....++++......++++....+#...", "...#.....o+++......++++....+#...",
     "puts 0x01 at 0xBBC7, where [base]", "notes.txt"},
    {"font.txt", "chars STUVWXYZ", "chars STUVWXY", "should be"},
    {"sine.txt", " 1448  1583  1703  1806  1892  1960  2009  2038   // entries 8-15",
     " 1448  1583  1703  1806  1892  1961  2009  2038", "sine entry 13 is 1961"},
    {"step_peaks.txt", "3 1 2 4 5 0 6 7 8 9   // bins 8 6 7 9 10 5 11 12 13 14", "3 1 2 4 5 0 6 7 8 8",
     "appears twice"},
    {"signature.txt", "0x53 0x57 0x4F 0x50 0x45 0x4E 0x01 0x00", "0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF",
     "neither all 0x00 nor all 0xFF"},
    {"factory_test.txt", "\"FAIL\"", "\"FAILED\"", "only 5 fit"},
    {"factory_test.txt", "end", "", "must finish with an end record"},
    {"factory_test.txt", "note E6 3", "note H6 3", "no note H6"},
    {"event_messages.txt", "icon=6 companion sound=0 first=none second=65 last",
     "icon=6 companion sound=0 first=none second=65", "must say last"},
    {"event_messages.txt", "icon=4 companion sound=none first=none second=58 offset",
     "icon=4 companion sound=none first=none second=64 offset", "second message line (plus up to 2)"},
    {"display.txt", "0x81 0x1E   // a middle contrast until the user's setting is applied", "0x81 0xFE",
     "script markers"},
    {"notes.txt", "[rest_divisor]", "[rest_divisr]", "section [rest_divisor] is missing"},
    {"menu.txt", "[costs]", "[cost]", "section [costs] is missing"},
    {"communication.txt", "6 3 1 3 6", "6 3 1 3 6\n[extra]\n1", "unknown section [extra]"},
};

TEST_F(RomgenFixture, AMistakeStopsTheBuildWithFileAndLine) {
    for (const Mistake& mistake : MISTAKES) {
        SCOPED_TRACE(std::string(mistake.file) + ": " + mistake.replacement);
        // A fresh copy each round keeps mistakes from piling up. The old folder must go first,
        // since fs::copy fails on files that already exist.
        fs::remove_all(work / "assets");
        fs::remove(work / "PWROM.bin");
        fs::copy(SOURCE_ASSETS, work / "assets");
        int line = change_line(mistake.file, mistake.line, mistake.replacement);
        // A failure here ends the whole test, leaving the remaining rows unchecked.
        ASSERT_NE(line, 0) << "the asset no longer has the line " << mistake.line;

        RomgenRun result = run();
        EXPECT_NE(result.status, 0);
        EXPECT_FALSE(result.wrote_image);
        // One line "FILE:LINE: message" naming the asset file.
        ASSERT_FALSE(result.errors.empty());
        // The first line break must be the last character, so there is exactly one line. Empty
        // output would slip through, as npos equals size() - 1 when the size is 0, hence the check
        // before it.
        EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
        const char* named = mistake.reported_in != nullptr ? mistake.reported_in : mistake.file;
        std::string file_prefix = (work / "assets" / named).string() + ":";
        // Searching backwards from position 0 can match only at the very start.
        EXPECT_EQ(result.errors.rfind(file_prefix, 0), 0u) << result.errors;
        EXPECT_NE(result.errors.find(mistake.complaint), std::string::npos) << result.errors;
    }
}

// The table test stops at the file name; here the number must match as well, and the colon after
// it rules out a longer number with the same first digits.
TEST_F(RomgenFixture, TheLineNumberIsTheMistakesLine) {
    int line = change_line("encounter.txt", "80 65 50 35", "80 65 5O 35");
    RomgenRun result = run();
    EXPECT_EQ(result.errors.rfind((work / "assets" / "encounter.txt").string() + ":" + std::to_string(line) + ": ", 0),
              0u)
        << result.errors;
}

TEST_F(RomgenFixture, AMissingAssetFileIsNamed) {
    fs::remove(work / "assets" / "sine.txt");
    RomgenRun result = run();
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.errors.find("sine.txt"), std::string::npos) << result.errors;
    EXPECT_FALSE(result.wrote_image);
}

}  // namespace
