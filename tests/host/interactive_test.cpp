#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "host/status_line.h"
#include "program_run.h"

namespace {

std::map<std::string, std::string> name_value_lines(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

ProgramResult run_under_virtual_display(const char* script, const TemporaryFolder& work, const TemporaryFolder& data) {
    ProgramRun session;
    session.executable = "xvfb-run";
    session.arguments = {"-a", "-s", "-screen 0 640x480x24", std::string(STEPWALKER_SOURCE_DIR) + "/tests/host/" + script,
                         program_path(), work.path()};
    session.working_directory = work.path();
    session.data_home = data.path();
    session.time_limit_seconds = 90;
    // The display and audio libraries under SDL keep some allocations to the end of the process
    // (D-Bus, GL drivers unloaded at exit): in sanitizer builds, don't count those as our leaks.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    session.extra_environment["ASAN_OPTIONS"] =
        std::string(sanitizer_options ? sanitizer_options : "") + (sanitizer_options ? ":" : "") + "detect_leaks=0";
    return run_program(session);
}

TEST(WindowTitle, ByFileNameAndMotionMode) {
    EXPECT_EQ(window_title("mine.bin", 0), "Stepwalker - mine.bin");
    EXPECT_EQ(window_title("mine.bin", 1), "Stepwalker - mine.bin (walking)");
    EXPECT_EQ(window_title("mine.bin", 2), "Stepwalker - mine.bin (running)");
    EXPECT_EQ(window_title("mine.bin", 3), "Stepwalker - mine.bin (walking)");
    EXPECT_EQ(window_title("mine.bin", -1), "Stepwalker - mine.bin (walking)");
}

// The window on a virtual X display: title by motion, size by --scale, keys from xdotool,
// Escape ends the program, and both files are saved at the end.
TEST(InteractiveProgram, WindowKeysAndSavesUnderAVirtualDisplay) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    ProgramResult result = run_under_virtual_display("interactive_session.sh", work, data);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["title_at_start"], "Stepwalker");
    EXPECT_EQ(seen["size"], "192x128");
    EXPECT_EQ(seen["title_walking"], "Stepwalker (walking)");
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    EXPECT_EQ(read_file(work / "walker.bin").size(), EEPROM_SIZE);
    EXPECT_EQ(read_file(work / "walker.bin.state").size(), 6216u);
    EXPECT_EQ(read_text_file(work / "program.out"), "Installed the ROM as " + data.path() + "/stepwalker/PWROM.bin\n");
    EXPECT_EQ(read_text_file(work / "program.err"), "walker.bin not found: starting a blank walker\n");
}

// The desktop's file dialog (a stand-in zenity here): started with a fixed argument list, a
// cancelled ROM dialog ends the program with the no-ROM message, and chosen files are used.
TEST(InteractiveProgram, FileDialogsChooseTheRomAndTheEeprom) {
    TemporaryFolder work, data;
    copy_open_rom(work / "rom-copy.bin");
    ProgramResult result = run_under_virtual_display("dialog_session.sh", work, data);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["cancelled_status"], "1");
    EXPECT_EQ(read_text_file(work / "cancelled.err"),
              "No ROM: pass --rom PWROM.bin, or put PWROM.bin in the working directory or in " + data.path() +
                  "/stepwalker/.\n");
    EXPECT_EQ(seen["chosen_status"], "0") << read_text_file(work / "chosen.err");
    EXPECT_EQ(read_text_file(work / "chosen.out"), "Installed the ROM as " + data.path() + "/stepwalker/PWROM.bin\n");
    EXPECT_EQ(read_file(work / "chosen.bin").size(), EEPROM_SIZE);
    EXPECT_EQ(read_file(work / "chosen.bin.state").size(), 6216u);

    const std::string zenity = work / "stand-in/zenity";
    const std::string rom_dialog = zenity + "\n--file-selection\n--title=Choose the walker's ROM dump (PWROM.bin, 48 KB)\n"
                                   "--file-filter=ROM dump (*.bin) | *.bin\n--file-filter=All files | *\n--\n";
    const std::string eeprom_dialog = zenity + "\n--file-selection\n"
                                      "--title=Open a Stepwalker EEPROM (64 KB); a new name starts a blank walker\n--save\n"
                                      "--file-filter=Stepwalker EEPROM (*.bin;*.sav;*.eep) | *.bin *.sav *.eep\n"
                                      "--file-filter=All files | *\n--\n";
    EXPECT_EQ(read_text_file(work / "dialog.log"), rom_dialog + rom_dialog + eeprom_dialog);
}

// A fatal ROM error of an interactive start also shows the error box; its button ends the program.
TEST(InteractiveProgram, AWrongRomShowsTheErrorBox) {
    TemporaryFolder work, data;
    write_file(work / "short.bin", std::vector<u8>(1000, 0));
    ProgramResult result = run_under_virtual_display("error_box_session.sh", work, data);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["box"], "shown");
    EXPECT_EQ(seen["status"], "1");
    EXPECT_EQ(read_text_file(work / "box.err"), "short.bin isn't a ROM dump of the walker: it should be exactly 48 KB\n");
    EXPECT_FALSE(file_exists(work / "walker.bin"));
}

}  // namespace
