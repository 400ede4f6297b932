/*
 * Checks how a ROM file is judged and where the program finds and keeps one. The first tests call
 * the digest and verdict functions directly in the test process. The rest start the real program
 * headless through a fixture that gives it a working folder and a user data folder of its own,
 * then compare exit status, output and the files left behind. Runs within one test share those
 * folders, so a copy installed by one run is what the next one finds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/rom_check.h"
#include "program_run.h"
#include "support/test_machine.h"

namespace {

TEST(RomDigest, Sha1OfAKnownText) {
    const char* text = "abc";
    EXPECT_EQ(sha1_hex(reinterpret_cast<const u8*>(text), std::strlen(text)), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// Changing the ROM assets changes this digest: update OPEN_ROM_SHA1 on purpose when it fails.
TEST(RomDigest, OurOpenRomIsAccepted) {
    const std::vector<u8>& rom = open_rom_image();
    EXPECT_EQ(sha1_hex(rom.data(), rom.size()), OPEN_ROM_SHA1);
    EXPECT_EQ(accepted_rom_digests().front(), OPEN_ROM_SHA1);
}

TEST(RomDigest, VerdictsOfCandidateFiles) {
    TemporaryFolder folder;
    // A copy, because a bit of it is flipped further down and the shared image must stay whole for
    // the other tests.
    std::vector<u8> rom = open_rom_image();
    EXPECT_EQ(verify_rom_file(folder / "missing.bin").verdict, RomVerdict::unreadable);
    // With a ROM of 48 KB (49,152 bytes) the sizes are 0, 49,151, 49,153 and 98,304. The contents
    // start with the genuine ROM as far as they go, so the size alone decides the verdict.
    for (std::size_t size : {std::size_t{0}, ROM_SIZE - 1, ROM_SIZE + 1, ROM_SIZE * 2}) {
        std::vector<u8> bytes(size, 0);
        std::copy_n(rom.begin(), std::min(size, rom.size()), bytes.begin());
        write_file(folder / "sized.bin", bytes);
        EXPECT_EQ(verify_rom_file(folder / "sized.bin").verdict, RomVerdict::wrong_size) << size;
    }
    // One flipped bit keeps the size right, so the file gets past the size check and only the
    // digest can refuse it.
    rom[100] ^= 1;
    write_file(folder / "changed.bin", rom);
    RomCandidate changed = verify_rom_file(folder / "changed.bin");
    EXPECT_EQ(changed.verdict, RomVerdict::wrong_digest);
    EXPECT_EQ(changed.digest, sha1_hex(rom.data(), rom.size()));
    copy_open_rom(folder / "good.bin");
    EXPECT_EQ(verify_rom_file(folder / "good.bin").verdict, RomVerdict::valid);
}

// ---- the real program: every outcome of the search, each in its own user data folder ----

struct RomSearchRuns : ::testing::Test {
    TemporaryFolder work;
    TemporaryFolder data;
    // Members are initialised in the order they are declared, so data has to stand above this
    // line.
    std::string installed = data / "stepwalker/PWROM.bin";

    // ROM arguments go first and the walker's file last; a hundredth of a second is enough, as the
    // ROM is settled before the walker runs. Without the data folder, data_home stays unset, which
    // is how a system with no user data folder is played.
    ProgramResult run(std::vector<std::string> rom_arguments, bool with_data_folder = true) {
        ProgramRun run;
        run.arguments = std::move(rom_arguments);
        for (const char* argument : {"--headless", "0.01", "walker.bin"}) run.arguments.push_back(argument);
        run.working_directory = work.path();
        if (with_data_folder) run.data_home = data.path();
        return run_program(run);
    }
};

TEST_F(RomSearchRuns, FirstRunInstallsAndTheNextIsSilent) {
    copy_open_rom(work / "rom.bin");
    ProgramResult first = run({"--rom", "rom.bin"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "Installed the ROM as " + installed + "\n");
    EXPECT_EQ(read_file(installed), open_rom_image());

    // The working folder holds only rom.bin, a name the search doesn't look for, so this run can
    // get its ROM only from the installed copy.
    ProgramResult second = run({});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err.find("ROM"), std::string::npos) << second.err;
}

TEST_F(RomSearchRuns, NamingTheInstalledCopyInstallsNothing) {
    copy_open_rom(work / "rom.bin");
    ASSERT_EQ(run({"--rom", "rom.bin"}).status, 0);
    ProgramResult again = run({"--rom", installed});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "");
}

// --rom on every start (as run.sh and the desktop entry do): installed and reported once, and
// again only when the installed copy went missing or changed.
TEST_F(RomSearchRuns, TheRomOptionInstallsOnlyWhenTheCopyIsMissingOrDifferent) {
    copy_open_rom(work / "rom.bin");
    const std::string installed_message = "Installed the ROM as " + installed + "\n";
    std::vector<u8> damaged = open_rom_image();
    // Inverting one byte leaves the length alone, so only the contents tell that the copy is
    // damaged.
    damaged[0x1234] ^= 0xFF;
    // The steps depend on their order: a run meets the installed copy as the run before left it,
    // after the change named in before.
    struct Step {
        const char* before;  // what happens to the installed copy before the run
        bool reported;
    };
    const Step steps[] = {{"nothing installed yet", true}, {"left alone", false}, {"left alone", false},
                          {"damaged", true},               {"left alone", false}, {"removed", true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.before);
        if (std::string(step.before) == "damaged") write_file(installed, damaged);
        if (std::string(step.before) == "removed") std::remove(installed.c_str());
        ProgramResult result = run({"--rom", "rom.bin"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, step.reported ? installed_message : "");
        EXPECT_EQ(read_file(installed), open_rom_image());
    }
}

TEST_F(RomSearchRuns, DamagedInstalledCopyIsReplacedFromTheWorkingDirectory) {
    copy_open_rom(work / "PWROM.bin");
    ASSERT_EQ(run({}).status, 0);  // installs from the working directory
    std::vector<u8> damaged = open_rom_image();
    damaged[0x1234] ^= 0xFF;
    write_file(installed, damaged);
    // A bad installed copy doesn't end the search: the run still takes PWROM.bin from the working
    // directory and writes that over it.
    ProgramResult result = run({});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Installed the ROM as " + installed + "\n");
    EXPECT_EQ(read_file(installed), open_rom_image());
}

TEST_F(RomSearchRuns, RefusedCandidates) {
    std::vector<u8> rom = open_rom_image();
    std::vector<u8> long_rom = rom;
    long_rom.push_back(0);
    std::vector<u8> short_rom(rom.begin(), rom.end() - 1);
    std::vector<u8> other_rom = rom;
    other_rom[0] ^= 0x80;
    write_file(work / "long.bin", long_rom);
    write_file(work / "short.bin", short_rom);
    write_file(work / "other.bin", other_rom);
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {"missing.bin", "Can't open the ROM missing.bin\n"},
        {"long.bin", "long.bin isn't a ROM dump of the walker: it should be exactly 48 KB\n"},
        {"short.bin", "short.bin isn't a ROM dump of the walker: it should be exactly 48 KB\n"},
        {"other.bin", "other.bin isn't the walker's ROM: its SHA-1 digest is " +
                          sha1_hex(other_rom.data(), other_rom.size()) + "\n"},
    };
    for (const Case& refused : cases) {
        ProgramResult result = run({"--rom", refused.path});
        EXPECT_EQ(result.status, 1) << refused.path;
        EXPECT_EQ(result.err, refused.message);
        EXPECT_EQ(result.out, "");
    }
    // A refusal comes before anything is written, so there's neither an installed ROM nor a walker
    // file.
    EXPECT_FALSE(file_exists(installed));
    EXPECT_FALSE(file_exists(work / "walker.bin"));
}

TEST_F(RomSearchRuns, AnInvalidRomInTheWorkingDirectoryEndsTheSearch) {
    // A hundred bytes fail on size. The message names this file rather than saying that no ROM was
    // found, so the search stopped here.
    write_file(work / "PWROM.bin", std::vector<u8>(100, 0));
    ProgramResult result = run({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "PWROM.bin isn't a ROM dump of the walker: it should be exactly 48 KB\n");
}

TEST_F(RomSearchRuns, HeadlessRunWithNoRomAnywhereCancelsTheDialog) {
    ProgramResult result = run({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "No ROM: pass --rom PWROM.bin, or put PWROM.bin in the working directory or in " +
                              data.path() + "/stepwalker/.\n");
}

TEST_F(RomSearchRuns, WithoutAUserDataFolderNothingIsInstalled) {
    ProgramResult no_rom = run({}, false);
    EXPECT_EQ(no_rom.status, 1);
    EXPECT_EQ(no_rom.err,
              "No ROM: pass --rom PWROM.bin, or put PWROM.bin in the working directory or in the user data folder.\n");
    copy_open_rom(work / "rom.bin");
    ProgramResult with_rom = run({"--rom", "rom.bin"}, false);
    EXPECT_EQ(with_rom.status, 0) << with_rom.err;
    EXPECT_EQ(with_rom.out, "");
}

}  // namespace
