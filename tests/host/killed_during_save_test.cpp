// SIGKILL at random instants while the program saves: afterwards the EEPROM file and the
// state file are each a whole old or a whole new file, and a state beside an EEPROM image it
// wasn't saved with is one the next start ignores. STEPWALKER_KILL_RUNS sets how many kills
// (scripts/kill-test.sh runs many more than the suite's short version).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "crafted_walkers.h"
#include "host/file_replace.h"
#include "host/save_state.h"
#include "program_run.h"
#include "support/test_machine.h"

namespace {

constexpr int SHORT_VERSION_KILLS = 25;
// The run's buttons reach the settings and change one, so the EEPROM image changes.
constexpr const char* SCRIPT = "1:E,1.2:,2:L,2.2:,3:E,3.2:,4:E,4.2:,5:R,5.2:,6:E,6.2:,7:E,7.2:";

int kills_wanted() {
    const char* text = std::getenv("STEPWALKER_KILL_RUNS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : SHORT_VERSION_KILLS;
}

struct FilePair {
    std::vector<u8> eeprom;
    std::vector<u8> state;
};

struct KilledDuringSave : ::testing::Test {
    TemporaryFolder work;
    TemporaryFolder data;
    std::string eeprom = work / "walker.bin";
    std::string state = work / "walker.bin.state";

    void SetUp() override { copy_open_rom(work / "PWROM.bin"); }

    ProgramRun headless(const std::string& seconds, const char* script) {
        ProgramRun run;
        run.arguments = {"--headless", seconds, "--shot", "shot.pgm"};
        if (script != nullptr) run.arguments.insert(run.arguments.end(), {"--script", script});
        run.arguments.push_back("walker.bin");
        run.working_directory = work.path();
        run.data_home = data.path();
        run.time_limit_seconds = 60;
        return run;
    }
    FilePair files() { return {read_file(eeprom), read_file(state)}; }
    void put(const FilePair& pair) {
        write_file(eeprom, pair.eeprom);
        write_file(state, pair.state);
    }
};

// Waits until the save has begun (its temporary file shows), then until the program ends.
std::chrono::microseconds time_the_save(int process, const std::string& temporary) {
    int status = 0;
    while (!file_exists(temporary))
        if (waitpid(process, &status, WNOHANG) == process) return std::chrono::microseconds(0);
    const auto start = std::chrono::steady_clock::now();
    waitpid(process, &status, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

// Waits until the save has begun (its temporary file shows), waits `delay` more and kills.
// Returns true when the kill came before the program had ended by itself.
bool kill_during_save(int process, const std::string& temporary, std::chrono::microseconds delay) {
    int status = 0;
    for (;;) {
        if (file_exists(temporary)) break;
        if (waitpid(process, &status, WNOHANG) == process) return false;
    }
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
    }
    bool still_running = waitpid(process, &status, WNOHANG) == 0;
    kill(process, SIGKILL);
    waitpid(process, &status, 0);
    return still_running && WIFSIGNALED(status);
}

TEST_F(KilledDuringSave, EachFileIsWholeAndAStrayStateIsIgnored) {
    // The pair before: our demo walker after half a second, saved by the program itself.
    write_file(eeprom, read_file(build_path("demo-walker.bin")));
    ASSERT_EQ(run_program(headless("0.5", nullptr)).status, 0);
    const FilePair old_pair = files();
    // The pair after: what an uninterrupted run leaves. Runs are deterministic.
    ASSERT_EQ(run_program(headless("8", SCRIPT)).status, 0);
    const FilePair new_pair = files();
    ASSERT_NE(new_pair.eeprom, old_pair.eeprom) << "the run has to change the walker";
    put(old_pair);
    ASSERT_EQ(run_program(headless("8", SCRIPT)).status, 0);
    ASSERT_EQ(files().eeprom, new_pair.eeprom);
    ASSERT_EQ(without_saved_at(files().state), without_saved_at(new_pair.state)) << "the same run, saved at another time";

    // Kill instants spread over the whole save, as long as it takes on this disk.
    std::chrono::microseconds longest_save(0);
    for (int i = 0; i < 5; ++i) {
        put(old_pair);
        int process = start_program(headless("8", SCRIPT), work / "out", work / "err");
        longest_save = std::max(longest_save, time_the_save(process, temporary_path_for(eeprom)));
    }
    ASSERT_GT(longest_save.count(), 0);
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay_us(0, longest_save.count());
    const int wanted = kills_wanted();
    int kills = 0, mixed_pairs = 0, torn_states = 0, runs = 0, both_new = 0;
    while (kills < wanted && runs < wanted * 20) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(runs));
        ++runs;
        put(old_pair);
        int process = start_program(headless("8", SCRIPT), work / "out", work / "err");
        if (!kill_during_save(process, temporary_path_for(eeprom), std::chrono::microseconds(delay_us(random)))) continue;
        ++kills;
        const FilePair left = files();
        const bool eeprom_old = left.eeprom == old_pair.eeprom, eeprom_new = left.eeprom == new_pair.eeprom;
        const bool state_old = left.state == old_pair.state;
        const bool state_new = without_saved_at(left.state) == without_saved_at(new_pair.state);
        ASSERT_TRUE(eeprom_old || eeprom_new) << "the EEPROM file is torn: " << left.eeprom.size() << " bytes";
        ASSERT_TRUE(state_old || state_new) << "the state file is torn: " << left.state.size() << " bytes";
        if (eeprom_new != state_new) {
            ++mixed_pairs;
            EXPECT_EQ(check_state(left.state.data(), left.state.size(), left.eeprom.data(), open_rom_window()).verdict,
                      StateVerdict::other_image)
                << "a state beside an image it wasn't saved with must be ignored";
        }
        if (state_new && !eeprom_new) ++torn_states;  // never: the EEPROM takes its name first
        if (state_new && eeprom_new) ++both_new;
    }
    EXPECT_EQ(kills, wanted) << "the program ended before the kill too often";
    EXPECT_EQ(torn_states, 0);
    std::printf("%d kills during saves of up to %ld us in %d runs: %d left both files new, %d a new EEPROM beside "
                "the old state\n",
                kills, static_cast<long>(longest_save.count()), runs, both_new, mixed_pairs);

    // Whatever the last kill left, the next run starts and leaves no temporary file behind.
    ProgramResult after = run_program(headless("0.5", nullptr));
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_FALSE(file_exists(temporary_path_for(eeprom)));
    EXPECT_FALSE(file_exists(temporary_path_for(state)));
}

}  // namespace
