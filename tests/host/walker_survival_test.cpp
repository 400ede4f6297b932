// A walker survives its peers, its disk and its user: what a peer wrote never makes the next
// start throw the run away, a full disk never splits the image from its state, a link stays a
// link, a file put in the walker's place is never written over, signals save, and a second
// program is refused even on a name that doesn't exist yet.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/connect_screen.h"
#include "frontend/state_check.h"
#include "host/save_state.h"
#include "ir_test_socket.h"
#include "program_run.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"
#include "walker_files_fixture.h"

namespace {

constexpr std::size_t LIFETIME_STEPS_OFFSET = 4;  // the state's RAM starts at 4, lifetime_steps at 0xF780
constexpr u16 STATUS_RECORD_START = 0x0156;

u32 lifetime_steps_in_state(const std::vector<u8>& state) {
    return static_cast<u32>(big_endian_at(state, LIFETIME_STEPS_OFFSET) >> 32);
}

u32 lifetime_steps_in_image(const std::vector<u8>& image) {
    return static_cast<u32>(big_endian_at(image, STATUS_RECORD_START) >> 32);
}

bool is_symbolic_link(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

StateVerdict verdict_of_pair(const std::vector<u8>& image, const std::vector<u8>& state) {
    if (image.size() != EEPROM_SIZE) return StateVerdict::unreadable;
    return check_state(state.data(), state.size(), image.data(), open_rom_window()).verdict;
}

struct WalkerSurvival : WalkerFilesTest {
    // The demo walker after a walk of an hour and five minutes: 7192 steps, in its status record too.
    void walked_demo_walker(const std::string& name) {
        write_file(work / name, read_file(build_path("demo-walker.bin")));
        ASSERT_EQ(run_program([&] {
                      ProgramRun walk = headless(name, "3900");
                      walk.arguments.insert(walk.arguments.begin(), {"--script", "0:W"});
                      return walk;
                  }()).status,
                  0);
    }

    // A run that keeps going in real time (its infrared link paces it) until it is signalled.
    int start_running(const std::string& name, const std::string& tag = "run") {
        ProgramRun running = headless(name, "600");
        running.arguments.insert(running.arguments.begin(), {"--ir", link_text(free_port(), free_port())});
        running.time_limit_seconds = 120;
        int process = start_program(running, work / (tag + ".out"), work / (tag + ".err"));
        wait_until_open(name);
        return process;
    }
    // A started run has its walker open once it holds the lock on its file (a new name's too);
    // its signal handlers are in place long before.
    void wait_until_open(const std::string& name) {
        for (int attempt = 0; attempt < 400; ++attempt) {
            int descriptor = open((work / name).c_str(), O_RDONLY);
            const bool locked = descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) != 0;
            if (descriptor >= 0) close(descriptor);
            if (locked) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << name << " wasn't opened within 20 s";
    }

    int stop(int process, int signal_number = SIGTERM) {
        kill(process, signal_number);
        return wait_for_program(process);
    }
};

// ---- what a peer wrote ----

// A peer writes the journal position (RAM 0xF793) as 200 in an ordinary packet; the firmware
// wraps it. The next start continues the run instead of booting fresh.
TEST_F(WalkerSurvival, APeerWrittenJournalPositionKeepsTheRunGoing) {
    auto piped = piped_demo_walker();
    start_connect(*piped->machine);
    ASSERT_TRUE(piped->peer.connect(2000).get());
    ASSERT_TRUE(piped->peer.write_ram(ram::journal_next, {200}).get());
    piped->peer.end();
    piped->run_ms(2000);
    ASSERT_EQ(ram_read(*piped->machine, ram::journal_next), 200);
    write_file(eeprom, std::vector<u8>(piped->machine->eeprom, piped->machine->eeprom + EEPROM_SIZE));
    write_file(state, state_file_bytes(*piped->machine));
    const u64 saved_at = piped->machine->now;

    ProgramResult result = run("walker.bin");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(saved_now(), saved_at + ONE_RUN_TICKS) << "the run went on from where it was saved";
}

// A peer's EEPROM write of 0x00 at address 0 leaves the signature wrong. The walker ran with that
// image and its state names it: the next start restores it. Nothing is formatted or copied.
TEST_F(WalkerSurvival, APeerWrittenSignatureByteDoesntFormatTheWalker) {
    walked_demo_walker("walker.bin");
    auto piped = piped_demo_walker();
    std::memcpy(piped->machine->eeprom, read_file(eeprom).data(), EEPROM_SIZE);
    cold_boot(*piped->machine);
    start_connect(*piped->machine);
    ASSERT_TRUE(piped->peer.connect(2000).get());
    ASSERT_TRUE(piped->peer.write_eeprom(0x0000, {0x00}).get());
    piped->peer.end();
    piped->run_ms(2000);
    const std::vector<u8> image(piped->machine->eeprom, piped->machine->eeprom + EEPROM_SIZE);
    ASSERT_EQ(image[0], 0x00);
    write_file(eeprom, image);
    write_file(state, state_file_bytes(*piped->machine));
    const u64 saved_at = piped->machine->now;

    ProgramResult result = run("walker.bin");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(saved_now(), saved_at + ONE_RUN_TICKS);
    EXPECT_EQ(lifetime_steps_in_state(read_file(state)), 7192u) << "still the walker it was";
    EXPECT_FALSE(file_exists(eeprom + ".bak"));
}

// Every formatting keeps a copy of its own, beside the earlier ones, and says where it went;
// a copy opened in turn is copied again before it is formatted.
TEST_F(WalkerSurvival, FormattingNeverOverwritesAnEarlierCopy) {
    const std::vector<u8> first_copy = {1, 2, 3};
    write_file(eeprom + ".bak", first_copy);
    const std::vector<u8> foreign = foreign_walker();
    write_file(eeprom, foreign);
    ProgramResult first = run("walker.bin");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "walker.bin isn't formatted for this ROM: keeping a copy in walker.bin.bak.1\n");
    EXPECT_EQ(read_file(eeprom + ".bak"), first_copy);
    EXPECT_EQ(read_file(eeprom + ".bak.1"), foreign);

    // Opening the copy: it is foreign too, so it gets a copy of its own first.
    write_file(eeprom + ".bak.1.bak", first_copy);
    ProgramResult reopened = run("walker.bin.bak.1");
    EXPECT_EQ(reopened.status, 0);
    EXPECT_EQ(reopened.err, "walker.bin.bak.1 isn't formatted for this ROM: keeping a copy in walker.bin.bak.1.bak.1\n");
    EXPECT_EQ(read_file(eeprom + ".bak.1.bak"), first_copy);
    EXPECT_EQ(read_file(eeprom + ".bak.1.bak.1"), foreign);
}

// Walker B's state without its trailer (an older version's, or the page's download) beside
// walker A: A's own records don't match it, so A boots from its own image, keeping its steps.
TEST_F(WalkerSurvival, AnotherWalkersStateWithoutItsTrailerIsIgnored) {
    walked_demo_walker("walker.bin");
    ASSERT_EQ(run("other.bin").status, 0);
    std::vector<u8> other_state = read_file(work / "other.bin.state");
    other_state.resize(CORE_LENGTH);
    write_file(state, other_state);
    ASSERT_EQ(lifetime_steps_in_image(read_file(eeprom)), 7192u);

    ProgramResult result = run("walker.bin");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "walker.bin.state has no EEPROM digest and doesn't match this walker's records: booting fresh\n");
    EXPECT_EQ(lifetime_steps_in_state(read_file(state)), 7192u);
}

// ---- the disk ----

// A disk with room for the new EEPROM file but not for the new state: neither takes its name,
// and the next start continues from the pair as it was.
TEST_F(WalkerSurvival, ADiskFullBetweenTheTwoFilesKeepsThePairTogether) {
    mkdir((work / "disk").c_str(), 0700);
    write_file(work / "demo.bin", read_file(build_path("demo-walker.bin")));
    // On a 256 KiB disk of its own: the walker's pair, then a filler leaving 68 KiB free, then an
    // hour's walk (which changes the image) saved, then the pair copied out to look at.
    const std::string script =
        "cd \"$1\" && cp demo.bin disk/w.bin && \"$2\" --shot shot.pgm --headless 1 disk/w.bin 2>first.err &&"
        " free=$(df -k --output=avail disk | tail -n 1) &&"
        " head -c $(( (free - 68) * 1024 )) /dev/zero >disk/filler &&"
        " \"$2\" --shot shot.pgm --headless 3900 --script 0:W disk/w.bin 2>full.err;"
        " cp disk/w.bin after.bin && cp disk/w.bin.state after.bin.state && rm disk/filler &&"
        " \"$2\" --shot shot.pgm --headless 1 disk/w.bin 2>next.err";
    ProgramRun run;
    run.executable = "/bin/sh";
    run.arguments = {"-c", script, "sh", work.path(), program_path()};
    run.working_directory = work.path();
    run.data_home = data.path();
    ProgramResult result = run_program(in_private_mount(run, {"tmpfs", "256k", work / "disk"}));
    if (result.status == 77) GTEST_SKIP() << "no private mount namespace on this system";
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_text_file(work / "full.err"), "couldn't save disk/w.bin\ncouldn't save disk/w.bin.state\n");
    EXPECT_EQ(verdict_of_pair(read_file(work / "after.bin"), read_file(work / "after.bin.state")),
              StateVerdict::usable)
        << "the image and the state on the disk belong together";
    EXPECT_EQ(read_text_file(work / "next.err"), "") << "the next start continued the saved run";
}

// ---- links and files put in the walker's place ----

// A walker opened through a symbolic link: saved, locked and given its state beside the file
// the link leads to; the link stays a link. A link to a name that doesn't exist yet makes it.
TEST_F(WalkerSurvival, ASymbolicLinkLeadsToTheWalker) {
    mkdir((work / "data").c_str(), 0700);
    ASSERT_EQ(run("data/real.bin").status, 0);
    const std::vector<u8> before = read_file(work / "data/real.bin.state");
    ASSERT_EQ(symlink("data/real.bin", eeprom.c_str()), 0);

    ASSERT_EQ(run("walker.bin").status, 0);
    EXPECT_TRUE(is_symbolic_link(eeprom));
    EXPECT_FALSE(file_exists(state));
    EXPECT_EQ(big_endian_at(read_file(work / "data/real.bin.state"), NOW_OFFSET),
              big_endian_at(before, NOW_OFFSET) + ONE_RUN_TICKS);

    // While the link's walker runs, the file behind it is locked.
    int running = start_running("walker.bin");
    ProgramResult second = run("data/real.bin");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "data/real.bin is already open in another Stepwalker\n");
    EXPECT_EQ(stop(running), 0);
    EXPECT_TRUE(is_symbolic_link(eeprom));

    ASSERT_EQ(symlink("data/new.bin", (work / "new-link.bin").c_str()), 0);
    ASSERT_EQ(run("new-link.bin").status, 0);
    EXPECT_TRUE(is_symbolic_link(work / "new-link.bin"));
    EXPECT_EQ(read_file(work / "data/new.bin").size(), EEPROM_SIZE);
    EXPECT_TRUE(file_exists(work / "data/new.bin.state"));
}

// Another walker moved or copied over the open one's file is left as it is: the running walker
// is saved beside it under a new name, which the message gives.
TEST_F(WalkerSurvival, AFilePutInTheWalkersPlaceIsNotWrittenOver) {
    ASSERT_EQ(run("other.bin").status, 0);
    const std::vector<u8> other = read_file(work / "other.bin");
    struct Case {
        const char* name;
        void (*replace)(const std::string& from, const std::string& to);
    } cases[] = {
        {"moved over it", [](const std::string& from, const std::string& to) { rename(from.c_str(), to.c_str()); }},
        {"copied over it", [](const std::string& from, const std::string& to) { write_file(to, read_file(from)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(work / "walker-1.bin");
        std::filesystem::remove_all(work / "walker-1.bin.state");
        std::filesystem::remove_all(eeprom);
        int running = start_running("walker.bin");
        write_file(work / "replacement.bin", other);
        c.replace(work / "replacement.bin", eeprom);
        EXPECT_EQ(stop(running), 0);
        EXPECT_EQ(read_file(eeprom), other) << "the file put there stays as it is";
        EXPECT_EQ(read_text_file(work / "run.err"), "walker.bin not found: starting a blank walker\nstopped by SIGTERM\n"
                                                    "walker.bin was replaced on the disk while this walker ran: "
                                                    "saving it as walker-1.bin instead\n");
        EXPECT_EQ(verdict_of_pair(read_file(work / "walker-1.bin"), read_file(work / "walker-1.bin.state")),
                  StateVerdict::usable);
    }
}

// ---- signals and a second program ----

// SIGINT, SIGTERM and SIGHUP end a run as its own end does: the walker is saved.
TEST_F(WalkerSurvival, StopSignalsSaveTheWalker) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        for (bool with_ir : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + (with_ir ? " with --ir" : ""));
            std::remove(eeprom.c_str());
            std::remove(state.c_str());
            ProgramRun long_run = headless("walker.bin", with_ir ? "600" : "100000000");
            if (with_ir) long_run.arguments.insert(long_run.arguments.begin(), {"--ir", link_text(free_port(), free_port())});
            long_run.time_limit_seconds = 120;
            int process = start_program(long_run, work / "out", work / "err");
            wait_until_open("walker.bin");
            EXPECT_EQ(stop(process, signal_number), 0);
            const char* name = signal_number == SIGINT ? "SIGINT" : signal_number == SIGTERM ? "SIGTERM" : "SIGHUP";
            EXPECT_EQ(read_text_file(work / "err"),
                      "walker.bin not found: starting a blank walker\nstopped by " + std::string(name) + "\n");
            EXPECT_EQ(verdict_of_pair(read_file(eeprom), read_file(state)), StateVerdict::usable) << "saved";
        }
    }
}

// Two programs on a name that doesn't exist yet: the second is refused at its start.
TEST_F(WalkerSurvival, ASecondProgramOnANewNameIsRefusedAtItsStart) {
    int running = start_running("walker.bin");
    ProgramResult second = run("walker.bin");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "walker.bin is already open in another Stepwalker\n");
    EXPECT_EQ(stop(running), 0);
    EXPECT_EQ(verdict_of_pair(read_file(eeprom), read_file(state)), StateVerdict::usable);

    // A start that fails after the name was taken leaves no blank walker behind.
    ProgramRun failing = headless("fresh.bin");
    failing.arguments.insert(failing.arguments.begin(), {"--ir", "nonsense"});
    EXPECT_EQ(run_program(failing).status, 1);
    EXPECT_FALSE(file_exists(work / "fresh.bin"));
}

}  // namespace
