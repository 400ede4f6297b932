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

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "host/eeprom_file.h"
#include "host/file_replace.h"
#include "host/save_state.h"
#include "program_run.h"
#include "support/test_machine.h"

namespace {

constexpr std::size_t CORE_LENGTH = 6216;
constexpr std::size_t NOW_OFFSET = 6157;
constexpr std::size_t NEXT_QUARTER_OFFSET = 6169;
constexpr u64 ONE_DAY_TICKS = 86400ull * 32768;
constexpr u64 ONE_RUN_TICKS = 100u * 327u;  // a one-second headless run: 100 steps of 10 ms

u64 big_endian_at(const std::vector<u8>& bytes, std::size_t offset) {
    u64 value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | bytes.at(offset + i);
    return value;
}

void set_big_endian_at(std::vector<u8>& bytes, std::size_t offset, u64 value) {
    for (int i = 7; i >= 0; --i, value >>= 8) bytes.at(offset + i) = static_cast<u8>(value);
}

mode_t mode_of(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

struct WalkerFileSafety : ::testing::Test {
    TemporaryFolder work;
    TemporaryFolder data;
    std::string eeprom = work / "walker.bin";
    std::string state = work / "walker.bin.state";

    void SetUp() override { copy_open_rom(work / "PWROM.bin"); }

    ProgramRun headless(const std::string& eeprom_path, const std::string& seconds = "1") {
        ProgramRun run;
        run.arguments = {"--headless", seconds, eeprom_path};
        run.working_directory = work.path();
        run.data_home = data.path();
        run.time_limit_seconds = 30;  // a stalled start (a pipe, a hang) fails instead of waiting
        return run;
    }
    ProgramResult run(const std::string& eeprom_path, const std::string& seconds = "1") {
        return run_program(headless(eeprom_path, seconds));
    }
    u64 saved_now() { return big_endian_at(read_file(state), NOW_OFFSET); }
    std::vector<u8> foreign_walker() {
        std::vector<u8> image(EEPROM_SIZE, 0xFF);
        for (int i = 0; i < 0x400; ++i) image[i] = static_cast<u8>(i * 3);
        return image;
    }
};

// ---- files that exist but can't be read stop the start and are left alone ----

TEST_F(WalkerFileSafety, PathsThatCantBeReadStopTheStartTouchingNothing) {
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
    chmod(work.path().c_str(), 0755);
    chmod(data.path().c_str(), 0777);
    chmod((work / "PWROM.bin").c_str(), 0644);
    chmod(eeprom.c_str(), 0200);
    ProgramRun unprivileged = headless("walker.bin");
    if (geteuid() == 0) {  // permissions don't stop root: run as nobody
        unprivileged.arguments.insert(unprivileged.arguments.begin(), program_path());
        unprivileged.arguments.insert(unprivileged.arguments.begin(),
                                      {"--reuid=65534", "--regid=65534", "--clear-groups"});
        unprivileged.executable = "/usr/bin/setpriv";
    }
    ProgramResult result = run_program(unprivileged);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Can't read walker.bin: Permission denied\n");
    EXPECT_EQ(mode_of(eeprom), 0200u);
    chmod(eeprom.c_str(), 0600);
    EXPECT_EQ(read_file(eeprom), before);
}

TEST_F(WalkerFileSafety, AReplacedFileKeepsItsPermissionBits) {
    ASSERT_EQ(run("walker.bin").status, 0);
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
    mkdir((eeprom + ".bak").c_str(), 0700);  // the copy can't be written
    ProgramResult result = run("walker.bin");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "couldn't save walker.bin.bak: the walker was not changed\n");
    EXPECT_EQ(read_file(eeprom), foreign);
    EXPECT_FALSE(file_exists(state));
}

TEST_F(WalkerFileSafety, TheRomIsNotAWalker) {
    ProgramResult result = run("PWROM.bin");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "PWROM.bin is the ROM, not a walker's EEPROM\n");
    EXPECT_EQ(read_file(work / "PWROM.bin"), open_rom_image());
    EXPECT_FALSE(file_exists(work / "PWROM.bin.bak"));
    EXPECT_FALSE(file_exists(work / "PWROM.bin.state"));
}

// ---- long names ----

TEST_F(WalkerFileSafety, LongNamesSaveAndLeftoversAreOverwritten) {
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
    EXPECT_NE(result.out.find("status=1\n"), std::string::npos) << result.out;
    EXPECT_EQ(read_text_file(work / "box.err"), "walker.bin is already open in another Stepwalker\n");
}

TEST_F(WalkerFileSafety, TheLockFollowsTheFileThroughItsSaves) {
    ASSERT_EQ(run("walker.bin").status, 0);
    // This test process opens the walker as the program does, then saves twice: each save
    // puts a new file under the name, and the lock has to be on that one.
    auto machine = make_test_machine();
    ASSERT_TRUE(open_eeprom_file(*machine, eeprom, false));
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
    const std::vector<u8> image(machine->eeprom, machine->eeprom + EEPROM_SIZE);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open_eeprom_file(*machine, work / "PWROM.bin", false));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<u8>(machine->eeprom, machine->eeprom + EEPROM_SIZE), image);
    EXPECT_EQ(run("walker.bin", "0.01").err, "walker.bin is already open in another Stepwalker\n")
        << "the open walker is still locked";
    EXPECT_TRUE(open_eeprom_file(*machine, eeprom, false)) << "opening the walker this run holds again";
}

TEST_F(WalkerFileSafety, ANewWalkersFirstSaveLeavesAFileThatAppearedMeanwhile) {
    auto machine = make_test_machine();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(open_eeprom_file(*machine, eeprom, false));  // not there yet: a blank walker
    write_file(eeprom, {1, 2, 3});                            // another program saved its own
    save_walker_files(*machine, eeprom);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), eeprom + " not found: starting a blank walker\ncouldn't save " +
                                                          eeprom + "\ncouldn't save " + state + "\n");
    EXPECT_EQ(read_file(eeprom), (std::vector<u8>{1, 2, 3}));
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
        {"foreign EEPROM, formatted now", [](WalkerFileSafety& t) { write_file(t.eeprom, t.foreign_walker()); },
         "walker.bin isn't formatted for this ROM: keeping a copy in walker.bin.bak\n"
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
    struct Case {
        const char* name;
        void (*damage)(std::vector<u8>&);
    } cases[] = {
        // The display's page register past its 16 pages, with the drawing bank past its two.
        {"page 17, bank 2", [](std::vector<u8>& s) { s[6148] = 17, s[4 + (ram::draw_bank - RAM_START)] = 2; }},
        // Time far ahead of the next quarter second: catching up one event at a time.
        {"now 2^48 past the next quarter",
         [](std::vector<u8>& s) { set_big_endian_at(s, NOW_OFFSET, big_endian_at(s, NEXT_QUARTER_OFFSET) + (1ull << 48)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> damaged = good;
        c.damage(damaged);
        write_file(state, damaged);
        ProgramResult result = run("walker.bin");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "walker.bin.state isn't a save state this version reads: booting fresh\n");
        EXPECT_EQ(saved_now(), ONE_RUN_TICKS);
    }
}

// In-process: every field with a range, one at a time, over a state that is usable as it stands.
struct DamagedField {
    const char* name;
    void (*damage)(Machine&);
};

TEST(StateCheck, EveryFieldOutsideItsRangeIsRefused) {
    auto machine = make_test_machine();
    cold_boot(*machine);
    const DamagedField cases[] = {
        {"page", [](Machine& m) { m.lcd.page = 16; }},
        {"command_length", [](Machine& m) { m.lcd.command_length = 3; }},
        {"display_on", [](Machine& m) { m.lcd.display_on = 4; }},  // bit 1 of its byte is the reverse flag
        {"quarter_phase", [](Machine& m) { m.quarter_phase = 4; }},
        {"clock_second", [](Machine& m) { m.clock_second = 0x60; }},
        {"clock_minute", [](Machine& m) { m.clock_minute = 0x1A; }},
        {"clock_hour", [](Machine& m) { m.clock_hour = 0x24; }},
        {"sound_output", [](Machine& m) { m.sound_output = 0x81; }},
        {"events_held outside a connection", [](Machine& m) { m.events_held = 1; }},
        {"next_quarter behind", [](Machine& m) { m.next_quarter = m.now - 1; }},
        {"next_quarter a day ahead", [](Machine& m) { m.next_quarter = m.now + ONE_DAY_TICKS + 1; }},
        {"next_sample far ahead", [](Machine& m) { m.next_sample = m.now + (1ull << 40); }},
        {"sound event in the future", [](Machine& m) { m.sound_last_event = m.now + 1; }},
        {"connection started in the future", [](Machine& m) { m.ir_time_base = m.now + 1; }},
        {"now near the end of time", [](Machine& m) { m.now = ~0ull - 100, m.next_quarter = m.now + 1, m.next_sample = m.now + 2; }},
        {"draw_bank", [](Machine& m) { device_write(m, ram::draw_bank, 2); }},
        {"main_mode", [](Machine& m) { write_be16(m, ram::main_mode, 0x1234); }},
        {"power state", [](Machine& m) { device_write(m, ram::activity_flags, 0x18); }},
        {"sample_index", [](Machine& m) { device_write(m, ram::sample_index, 64); }},
        {"journal_next", [](Machine& m) { device_write(m, ram::journal_next, 23); }},
        {"watt_step_remainder", [](Machine& m) { device_write(m, ram::watt_step_remainder, 20); }},
    };
    std::vector<u8> usable = state_file_bytes(*machine);
    ASSERT_EQ(check_state(usable.data(), usable.size(), machine->eeprom), StateVerdict::usable);
    for (const DamagedField& c : cases) {
        SCOPED_TRACE(c.name);
        auto damaged = make_test_machine();
        std::memcpy(damaged->eeprom, machine->eeprom, EEPROM_SIZE);
        load_state(*damaged, usable.data());
        c.damage(*damaged);
        std::vector<u8> bytes = state_file_bytes(*damaged);
        EXPECT_EQ(check_state(bytes.data(), bytes.size(), machine->eeprom), StateVerdict::unreadable);
    }
    // Held events are the connection's own.
    auto connected = make_test_machine();
    std::memcpy(connected->eeprom, machine->eeprom, EEPROM_SIZE);
    load_state(*connected, usable.data());
    connected->events_held = 1;
    write_be16(*connected, ram::main_mode, MODE_CONNECTION);
    std::vector<u8> bytes = state_file_bytes(*connected);
    EXPECT_EQ(check_state(bytes.data(), bytes.size(), machine->eeprom), StateVerdict::usable);
}

}  // namespace
