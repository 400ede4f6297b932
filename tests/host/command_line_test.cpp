/*
 * Tests option parsing on two levels. The first tests hand argument lists to parse_command_line in
 * process and pin down how loose it is: values are taken as they come and plain arguments become
 * the EEPROM path. The later ones start the real program in temporary folders and judge it by exit
 * status, output and the files it leaves. Some values the parser lets through, such as a scale of
 * 0, are refused only there, and only when a window is wanted.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "program_run.h"

namespace {

// Puts a program name in front, because the parser takes its arguments as main gets them. Unlike
// main's array, this one has no null pointer after the last argument, so the count alone marks the
// end.
CommandLine parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "stepwalker");
    return parse_command_line(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, Defaults) {
    CommandLine options = parse({});
    EXPECT_FALSE(options.rom_path);
    EXPECT_EQ(options.scale, 6);
    // Zero stands for no headless run, which leaves the window mode as the default.
    EXPECT_EQ(options.headless_seconds, 0);
    EXPECT_FALSE(options.script);
    EXPECT_EQ(options.shot_path, "screen.pgm");
    EXPECT_FALSE(options.ir_link);
    EXPECT_FALSE(options.eeprom_path);
    EXPECT_FALSE(options.show_help);
    EXPECT_FALSE(options.show_version);
}

TEST(CommandLine, EveryValueOption) {
    CommandLine options = parse({"--rom", "r.bin", "--scale", "3", "--headless", "2.5", "--script", "0:W",
                                 "--shot", "s.png", "--ir", "9000:127.0.0.1:9001", "walker.bin"});
    EXPECT_EQ(*options.rom_path, "r.bin");
    EXPECT_EQ(options.scale, 3);
    EXPECT_EQ(options.headless_seconds, 2.5);
    EXPECT_EQ(*options.script, "0:W");
    EXPECT_EQ(options.shot_path, "s.png");
    EXPECT_EQ(*options.ir_link, "9000:127.0.0.1:9001");
    EXPECT_EQ(*options.eeprom_path, "walker.bin");
}

// An option that wants a value counts as one only if another argument follows. Here nothing
// follows --scale, so it is a plain argument: it replaces walker.bin as the path and the scale
// stays 6.
TEST(CommandLine, AnOptionNameGivenLastIsTheEepromPath) {
    CommandLine options = parse({"walker.bin", "--scale"});
    EXPECT_EQ(*options.eeprom_path, "--scale");
    EXPECT_EQ(options.scale, 6);
}

TEST(CommandLine, ALaterPlainArgumentReplacesAnEarlierOne) {
    EXPECT_EQ(*parse({"first.bin", "second.bin"}).eeprom_path, "second.bin");
}

TEST(CommandLine, ValuesAreNotValidated) {
    // x7 gives 0 because the number ends at its first character. --rom swallows the second
    // --scale, so that word neither changes the scale nor becomes the EEPROM path.
    CommandLine options = parse({"--scale", "x7", "--headless", "-3", "--rom", "--scale"});
    EXPECT_EQ(options.scale, 0);  // atoi
    EXPECT_EQ(options.headless_seconds, -3);
    EXPECT_EQ(*options.rom_path, "--scale");  // an option name can be a value
    EXPECT_FALSE(options.eeprom_path);
}

TEST(CommandLine, ResetIsAFlag) {
    EXPECT_FALSE(parse({"walker.bin"}).reset);
    // --reset takes no value, so the argument after it is still the EEPROM path.
    CommandLine options = parse({"--reset", "walker.bin"});
    EXPECT_TRUE(options.reset);
    EXPECT_EQ(*options.eeprom_path, "walker.bin");
    EXPECT_TRUE(parse({"walker.bin", "--reset"}).reset);
}

TEST(CommandLine, HelpAndVersionAreFlags) {
    EXPECT_TRUE(parse({"-h"}).show_help);
    EXPECT_TRUE(parse({"walker.bin", "--help"}).show_help);
    EXPECT_TRUE(parse({"--version"}).show_version);
    // --shot takes whatever comes next, so --help is used up as a file name before it can count as
    // a flag.
    CommandLine as_value = parse({"--shot", "--help"});
    EXPECT_FALSE(as_value.show_help);
    EXPECT_EQ(as_value.shot_path, "--help");
}

// ---- the real program ----

struct ProgramOptions : ::testing::Test {
    TemporaryFolder work;
    TemporaryFolder data;

    // Runs within one test share both folders, so a later run finds the files an earlier one left.
    ProgramResult run(std::vector<std::string> arguments) {
        ProgramRun run;
        run.arguments = std::move(arguments);
        run.working_directory = work.path();
        run.data_home = data.path();
        return run_program(run);
    }
    const std::string usage = "usage: " + program_path() +
                              " [--rom PWROM.bin] [--scale N] [--headless S [--script ...] [--shot F]] EEPROM.bin\n";
};

TEST_F(ProgramOptions, HelpPrintsTheUsageOnStandardOutput) {
    for (const char* flag : {"-h", "--help"}) {
        ProgramResult result = run({flag});
        EXPECT_EQ(result.status, 0);
        // A search limited to position 0 can match only at the very start: the output must begin
        // with the usage, and more help may follow it.
        EXPECT_EQ(result.out.rfind(usage, 0), 0u) << result.out;
        EXPECT_NE(result.out.find("--ir LISTENPORT:HOST:PORT"), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(ProgramOptions, VersionPrintsTheProgramNameAndVersion) {
    ProgramResult result = run({"--version"});
    EXPECT_EQ(result.status, 0);
    // The pattern has to match the whole output, so an extra line would fail the test.
    EXPECT_TRUE(std::regex_match(result.out, std::regex("stepwalker [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << result.out;
}

TEST_F(ProgramOptions, HeadlessWithoutAnEepromPathPrintsTheUsage) {
    // With the ROM in place, the EEPROM path is the only thing this run lacks.
    copy_open_rom(work / "PWROM.bin");
    ProgramResult result = run({"--headless", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(usage), std::string::npos) << result.err;
}

TEST_F(ProgramOptions, ScaleGivenLastBecomesTheEepromFile) {
    copy_open_rom(work / "PWROM.bin");
    ProgramResult result = run({"--headless", "0.01", "--scale"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(work / "--scale").size(), EEPROM_SIZE);
    EXPECT_TRUE(file_exists(work / "--scale.state"));
}

TEST(CommandLine, AScaleBeyondTheIntRangeIsHeldAtItsEnd) {
    EXPECT_EQ(parse({"--scale", "99999999999"}).scale, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest int can't be
    // written as one negated int literal.
    EXPECT_EQ(parse({"--scale", "-99999999999"}).scale, -2147483647 - 1);
    EXPECT_EQ(parse({"--scale", " 7x"}).scale, 7);
}

TEST_F(ProgramOptions, AScaleWithoutAUsableWindowStopsTheStart) {
    copy_open_rom(work / "PWROM.bin");
    // Covers zero, a negative number, text that parses as 0, the first value above the range, the
    // largest int, and a number that parsing holds at that int.
    for (const char* scale : {"0", "-3", "big", "17", "2147483647", "99999999999"}) {
        SCOPED_TRACE(scale);
        ProgramRun window_run;
        window_run.arguments = {"--scale", scale, "walker.bin"};
        window_run.working_directory = work.path();
        window_run.data_home = data.path();
        window_run.extra_environment = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}};
        ProgramResult result = run_program(window_run);
        EXPECT_EQ(result.status, 1);
        // The error output must be this one line, so the scale has to be refused before a missing
        // walker or a failing SDL start is reported.
        EXPECT_EQ(result.err, "--scale wants a whole number from 1 to 16\n");
        EXPECT_FALSE(file_exists(work / "walker.bin"));
    }
    // A headless run has no window: its scale doesn't matter.
    EXPECT_EQ(run({"--headless", "0.01", "--scale", "0", "walker.bin"}).status, 0);
}

TEST_F(ProgramOptions, HeadlessZeroOrNegativeRunsTheWindow) {
    // The window mode needs a display: without one SDL can't start, which shows the mode was chosen.
    copy_open_rom(work / "PWROM.bin");
    for (const char* seconds : {"0", "-2"}) {
        ProgramRun window_run;
        window_run.arguments = {"--headless", seconds, "walker.bin"};
        window_run.working_directory = work.path();
        window_run.data_home = data.path();
        // The dummy audio driver keeps a missing sound device from being the cause of the failure.
        window_run.extra_environment = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}};
        ProgramResult result = run_program(window_run);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("SDL: "), std::string::npos) << result.err;
        EXPECT_FALSE(file_exists(work / "walker.bin")) << "nothing is saved after a start-up failure";
    }
}

}  // namespace
