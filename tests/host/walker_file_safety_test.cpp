// The user's walker file is never lost or damaged: files that can't be read stop the start,
// copies and permissions are kept, names of any length save, a second program is refused,
// the ROM is never taken for a walker, and a state is restored only over its own EEPROM image
// and only when every field is one the device can hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/eeprom_file.h"
#include "host/file_replace.h"
#include "host/save_state.h"
#include "program_run.h"
#include "walker_files_fixture.h"
#include "support/test_machine.h"

namespace {

// The mask takes off the file type, so 0100600 becomes 0600. A file that can't be examined gives
// 0, which none of the modes expected below is.
mode_t mode_of(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

struct WalkerFileSafety : WalkerFilesTest {};

// ---- files that exist but can't be read stop the start and are left alone ----

TEST_F(WalkerFileSafety, PathsThatCantBeReadStopTheStartTouchingNothing) {
    // Opening a pipe nobody writes to would normally block, so it has to be recognised without
    // waiting; plain is an ordinary file used as a folder in plain/walker.bin; and truncate gives
    // huge.bin 20 MiB (20 << 20 = 20,971,520 bytes) without writing them.
    mkdir((work / "folder.bin").c_str(), 0700);
    mkfifo((work / "pipe.bin").c_str(), 0600);
    write_file(work / "plain", {1, 2, 3});
    write_file(work / "huge.bin", {});
    ASSERT_EQ(truncate((work / "huge.bin").c_str(), 20 << 20), 0);  // no walker is that large
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {"folder.bin", "Is a directory"},
        {"pipe.bin", "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {"plain/walker.bin", "Not a directory"},
        {"huge.bin", "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ProgramResult result = run(c.path);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Can't read " + c.path + ": " + c.reason + "\n");
        EXPECT_FALSE(file_exists(work / (c.path + ".state")));
        EXPECT_FALSE(file_exists(temporary_path_for(work / c.path)));
    }
    struct stat folder;
    ASSERT_EQ(stat((work / "folder.bin").c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode)) << "the folder wasn't replaced by a walker";
}

TEST_F(WalkerFileSafety, AFileWithoutReadPermissionIsNotReplacedByABlankWalker) {
    ASSERT_EQ(run("walker.bin").status, 0);
    const std::vector<u8> before = read_file(eeprom);
    // The program may run as another user below, who has to enter the work folder, read the ROM
    // and write to the data folder. Only the walker itself is left unreadable, so no other denial
    // can be the cause of the message.
    chmod(work.path().c_str(), 0755);
    chmod(data.path().c_str(), 0777);
    chmod((work / "PWROM.bin").c_str(), 0644);
    // Writable but not readable: taking the failed read for a missing file would put a blank
    // walker over this one.
    chmod(eeprom.c_str(), 0200);
    ProgramRun unprivileged = headless("walker.bin");
    if (geteuid() == 0) {  // permissions don't stop root: run as nobody
        // Both inserts go to the front, so the options added second end up first: setpriv, its
        // options, the program, then the program's own arguments.
        unprivileged.arguments.insert(unprivileged.arguments.begin(), program_path());
        unprivileged.arguments.insert(unprivileged.arguments.begin(),
                                      {"--reuid=65534", "--regid=65534", "--clear-groups"});
        unprivileged.executable = "/usr/bin/setpriv";
    }
    ProgramResult result = run_program(unprivileged);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Can't read walker.bin: Permission denied\n");
    EXPECT_EQ(mode_of(eeprom), 0200u);
    // Without root the test couldn't read the file back either.
    chmod(eeprom.c_str(), 0600);
    EXPECT_EQ(read_file(eeprom), before);
}

TEST_F(WalkerFileSafety, AReplacedFileKeepsItsPermissionBits) {
    ASSERT_EQ(run("walker.bin").status, 0);
    // A save puts a new file under the name, so the bits have to be carried over from the old one.
    // 0664 is the telling case, since the common umask 022 would take away the group's write bit.
    for (mode_t mode : {0600u, 0640u, 0664u}) {
        chmod(eeprom.c_str(), mode);
        ASSERT_EQ(run("walker.bin").status, 0);
        EXPECT_EQ(mode_of(eeprom), mode);
    }
}

TEST_F(WalkerFileSafety, AReadOnlyWalkerIsNeverOverwritten) {
    ASSERT_EQ(run("walker.bin").status, 0);
    const std::vector<u8> before = read_file(eeprom);
    chmod(eeprom.c_str(), 0444);
    // Putting a new file under a name needs write permission on the folder only, so the walker's
    // own bits have to be looked at before the save.
    ProgramResult result = run("walker.bin", "2");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find("couldn't save walker.bin\n"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(eeprom), before);
    EXPECT_EQ(mode_of(eeprom), 0444u);
}

// ---- a foreign walker is formatted only once its copy is safe ----

TEST_F(WalkerFileSafety, NoBackupNoFormatting) {
    const std::vector<u8> foreign = foreign_walker();
    write_file(eeprom, foreign);
    // The copy can't be written: the folder is read-only, even for root.
    ProgramResult result = run_program(in_private_mount(headless("walker.bin"), {"read-only", work.path()}));
    // 77 is the status for a mount namespace that couldn't be set up, so the program never ran and
    // there's nothing to judge.
    if (result.status == 77) GTEST_SKIP() << "no private mount namespace on this system";
    // The order matters: copy first, format after. When the copy fails the run stops, as going on
    // would destroy the only image of the foreign walker.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "couldn't save walker.bin.bak: the walker was not changed\n");
    EXPECT_EQ(read_file(eeprom), foreign);
    EXPECT_FALSE(file_exists(state));
}

TEST_F(WalkerFileSafety, TheRomIsNotAWalker) {
    ProgramResult result = run("PWROM.bin");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "PWROM.bin is the ROM, not a walker's EEPROM\n");
    // None of the steps for a foreign walker may have touched the ROM: no formatting, no copy and
    // no state.
    EXPECT_EQ(read_file(work / "PWROM.bin"), open_rom_image());
    EXPECT_FALSE(file_exists(work / "PWROM.bin.bak"));
    EXPECT_FALSE(file_exists(work / "PWROM.bin.state"));
}

// ---- long names ----

TEST_F(WalkerFileSafety, LongNamesSaveAndLeftoversAreOverwritten) {
    // PATH.state is 6 bytes longer than PATH: 249 + 6 = 255 still fits, 252 + 6 = 258 doesn't. The
    // EEPROM has to be saved in all four cases, so temporary_path_for must keep within the limit
    // even for a name of 255 bytes.
    struct Case {
        std::size_t name_length;
        bool state_fits;  // the state's own name, PATH.state, is within the 255-byte limit
    } cases[] = {{246, true}, {249, true}, {252, false}, {255, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name_length);
        const std::string name = std::string(c.name_length - 4, 'w') + ".bin";
        const std::string path = work / name;
        write_file(temporary_path_for(path), {9, 9, 9});  // left by a kill
        ProgramResult result = run(name);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_file(path).size(), EEPROM_SIZE);
        EXPECT_EQ(file_exists(path + ".state"), c.state_fits);
        // Only the EEPROM's message is ruled out: a state whose name is too long can't be saved,
        // and the run still ends with 0.
        EXPECT_EQ(result.err.find("couldn't save " + name + "\n"), std::string::npos) << result.err;
        EXPECT_FALSE(file_exists(temporary_path_for(path)));
        EXPECT_FALSE(file_exists(temporary_path_for(path + ".state")));
    }
}

// ---- one program per walker ----

TEST_F(WalkerFileSafety, ASecondProgramOnTheSameWalkerStops) {
    ASSERT_EQ(run("walker.bin").status, 0);
    const std::vector<u8> before = read_file(eeprom);
    const std::vector<u8> state_before = read_file(state);
    // flock ties a lock to one opening of the file, so this one keeps out the program's own; an
    // exclusive lock doesn't need the file open for writing. Closing it gives the lock up.
    int held = open(eeprom.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    ProgramResult result = run("walker.bin");
    close(held);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "walker.bin is already open in another Stepwalker\n");
    EXPECT_EQ(read_file(eeprom), before);
    EXPECT_EQ(read_file(state), state_before);
}

TEST_F(WalkerFileSafety, InTheWindowModeASecondProgramShowsTheErrorBox) {
    ASSERT_EQ(run("walker.bin").status, 0);
    int held = open(eeprom.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    ProgramRun session;
    session.executable = "xvfb-run";
    session.arguments = {"-a", "-n", virtual_display_number(), "-s", "-screen 0 640x480x24",
                         std::string(STEPWALKER_SOURCE_DIR) + "/tests/host/error_box_session.sh", program_path(),
                         work.path(), "walker.bin"};
    session.working_directory = work.path();
    session.data_home = data.path();
    session.time_limit_seconds = 90;
    session.extra_environment["ASAN_OPTIONS"] = "detect_leaks=0";  // display libraries keep theirs to the end
    ProgramResult result = run_program(session);
    close(held);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("box=shown\n"), std::string::npos) << result.out;
    // The program's exit status comes back as a line of the script's output, as the session's own
    // status tells only whether the script got through.
    EXPECT_NE(result.out.find("status=1\n"), std::string::npos) << result.out;
    EXPECT_EQ(read_text_file(work / "box.err"), "walker.bin is already open in another Stepwalker\n");
}

TEST_F(WalkerFileSafety, TheLockFollowsTheFileThroughItsSaves) {
    ASSERT_EQ(run("walker.bin").status, 0);
    // This test process opens the walker as the program does, then saves twice: each save
    // puts a new file under the name, and the lock has to be on that one.
    auto machine = make_test_machine();
    ASSERT_TRUE(open_eeprom_file(*machine, eeprom, false));
    // Two saves, because the second starts from the file the first one put there: the lock has to
    // move on from a replacement, too, and not just from the file first opened.
    for (int save = 0; save < 2; ++save) {
        save_walker_files(*machine, eeprom);
        ProgramResult second = run("walker.bin", "0.01");
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.err, "walker.bin is already open in another Stepwalker\n");
    }
}

TEST_F(WalkerFileSafety, AWalkerThatCantBeOpenedLeavesTheOpenOneAsItWas) {
    ASSERT_EQ(run("walker.bin").status, 0);
    auto machine = make_test_machine();
    ASSERT_TRUE(open_eeprom_file(*machine, eeprom, false));
    // A failed open must change neither the image in memory nor the lock, so the user can go on
    // with the walker already open.
    const std::vector<u8> image(machine->eeprom, machine->eeprom + EEPROM_SIZE);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open_eeprom_file(*machine, work / "PWROM.bin", false));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<u8>(machine->eeprom, machine->eeprom + EEPROM_SIZE), image);
    EXPECT_EQ(run("walker.bin", "0.01").err, "walker.bin is already open in another Stepwalker\n")
        << "the open walker is still locked";
    // A new flock on the same file is refused even within one process while another descriptor
    // holds it, so opening the same walker again has to allow for the lock this run has.
    EXPECT_TRUE(open_eeprom_file(*machine, eeprom, false)) << "opening the walker this run holds again";
}

TEST_F(WalkerFileSafety, ANewWalkersFirstSaveLeavesAFileWrittenOverItsOwn) {
    auto machine = make_test_machine();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(open_eeprom_file(*machine, eeprom, false));  // not there yet: a blank walker
    write_file(eeprom, {1, 2, 3});                            // another program saved its own
    // There was no file to lock at the start, so the save is where the other program's file is
    // noticed. This walker takes the free name walker-1.bin and leaves the other's bytes alone.
    save_walker_files(*machine, eeprom);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              eeprom + " not found: starting a blank walker\n" + eeprom +
                  " was replaced on the disk while this walker ran: saving it as " + work / "walker-1.bin" + " instead\n");
    EXPECT_EQ(read_file(eeprom), (std::vector<u8>{1, 2, 3}));
    EXPECT_EQ(read_file(work / "walker-1.bin").size(), EEPROM_SIZE);
}

// ---- a state belongs to one EEPROM image ----

TEST_F(WalkerFileSafety, AStateIsUsedOnlyWithTheEepromItWasSavedWith) {
    ASSERT_EQ(run("walker.bin").status, 0);
    const std::vector<u8> saved_state = read_file(state);
    const std::vector<u8> saved_eeprom = read_file(eeprom);
    struct Case {
        const char* name;
        void (*arrange)(WalkerFileSafety&);
        std::string err;
    } cases[] = {
        {"missing EEPROM", [](WalkerFileSafety& t) { std::remove(t.eeprom.c_str()); },
         "walker.bin not found: starting a blank walker\n"
         "walker.bin.state doesn't belong to this EEPROM image: booting fresh\n"},
        {"foreign EEPROM, formatted now",
         [](WalkerFileSafety& t) {
             write_file(t.eeprom, t.foreign_walker());
             std::remove((t.eeprom + ".bak").c_str());
             std::remove((t.eeprom + ".bak.state").c_str());
         },
         "walker.bin isn't formatted for this ROM: keeping a copy in walker.bin.bak and walker.bin.bak.state\n"
         "walker.bin.state doesn't belong to this EEPROM image: booting fresh\n"},
        {"an EEPROM changed since", [](WalkerFileSafety& t) {
             std::vector<u8> changed = read_file(t.eeprom);
             changed[0x3000] ^= 1;  // a picture byte: still a formatted walker
             write_file(t.eeprom, changed);
         },
         "walker.bin.state doesn't belong to this EEPROM image: booting fresh\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A run rewrites both files, so each case starts from the saved pair again.
        write_file(eeprom, saved_eeprom);
        write_file(state, saved_state);
        c.arrange(*this);
        ProgramResult result = run("walker.bin");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(saved_now(), ONE_RUN_TICKS) << "booted fresh";
    }
}

TEST_F(WalkerFileSafety, AStateWithoutTheEepromDigestStillContinues) {
    ASSERT_EQ(run("walker.bin").status, 0);
    std::vector<u8> older = read_file(state);
    // This cuts off both records, the digest and the time. With no digest there's nothing to
    // compare with the EEPROM, so the state is taken and the time goes on to two runs' worth.
    older.resize(CORE_LENGTH);
    write_file(state, older);
    ProgramResult result = run("walker.bin");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(saved_now(), 2 * ONE_RUN_TICKS);
}

// ---- damaged states: never restored, never harmful ----

TEST_F(WalkerFileSafety, ADamagedStateBootsFreshAndLeavesTheWalkerWhole) {
    ASSERT_EQ(run("walker.bin").status, 0);
    const std::vector<u8> good = read_file(state);
    // Both damaged states keep their length, magic and digest, so only the range checks can refuse
    // them. In the second, now is 2^48 ticks ahead: at 32768 ticks a second a quarter is 8192 =
    // 2^13, so catching up would take 2^35 events, far too long for a start.
    struct Case {
        const char* name;
        void (*damage)(std::vector<u8>&);
        const char* field;
    } cases[] = {
        // The display's page register past its 16 pages.
        {"page 17", [](std::vector<u8>& s) { s[6148] = 17; }, "display page"},
        // Time far ahead of the next quarter second: catching up one event at a time.
        {"now 2^48 past the next quarter",
         [](std::vector<u8>& s) { set_big_endian_at(s, NOW_OFFSET, big_endian_at(s, NEXT_QUARTER_OFFSET) + (1ull << 48)); },
         "next quarter second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> damaged = good;
        c.damage(damaged);
        write_file(state, damaged);
        ProgramResult result = run("walker.bin");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, std::string("walker.bin.state isn't a save state this version reads: its ") + c.field +
                                  " is out of range: booting fresh\n");
        EXPECT_EQ(saved_now(), ONE_RUN_TICKS);
    }
}

}  // namespace
