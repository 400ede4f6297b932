#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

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

// The window on a virtual X display: title by motion, size by --scale, keys from xdotool,
// Escape ends the program, and both files are saved at the end.
TEST(InteractiveProgram, WindowKeysAndSavesUnderAVirtualDisplay) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    ProgramRun session;
    session.executable = "xvfb-run";
    session.arguments = {"-a", "-s", "-screen 0 640x480x24", std::string(STEPWALKER_SOURCE_DIR) + "/tests/host/interactive_session.sh",
                         program_path(), work.path()};
    session.working_directory = work.path();
    session.data_home = data.path();
    session.time_limit_seconds = 90;
    // The display and audio libraries under SDL keep some allocations to the end of the process
    // (D-Bus, GL drivers unloaded at exit): in sanitizer builds, don't count those as our leaks.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    session.extra_environment["ASAN_OPTIONS"] =
        std::string(sanitizer_options ? sanitizer_options : "") + (sanitizer_options ? ":" : "") + "detect_leaks=0";
    ProgramResult result = run_program(session);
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

}  // namespace
