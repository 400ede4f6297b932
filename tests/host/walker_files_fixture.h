// A work folder with our ROM for tests of the walker's files, the program run headless in it,
// and the save state's fields read back by offset.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/machine.h"
#include "program_run.h"

constexpr std::size_t CORE_LENGTH = 6216;
constexpr std::size_t NOW_OFFSET = 6157;
constexpr std::size_t NEXT_QUARTER_OFFSET = 6169;
constexpr u64 ONE_RUN_TICKS = 100u * 327u;  // a one-second headless run: 100 steps of 10 ms

inline u64 big_endian_at(const std::vector<u8>& bytes, std::size_t offset) {
    u64 value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | bytes.at(offset + i);
    return value;
}

inline void set_big_endian_at(std::vector<u8>& bytes, std::size_t offset, u64 value) {
    for (int i = 7; i >= 0; --i, value >>= 8) bytes.at(offset + i) = static_cast<u8>(value);
}

struct WalkerFilesTest : ::testing::Test {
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
    // The run inside tests/host/private_mount.sh with `mount` ("read-only", FOLDER or "tmpfs",
    // SIZE, FOLDER); it ends with status 77 where no private mount namespace can be had.
    ProgramRun in_private_mount(ProgramRun run, std::vector<std::string> mount) {
        mount.push_back(run.executable.empty() ? program_path() : run.executable);
        mount.insert(mount.end(), run.arguments.begin(), run.arguments.end());
        run.executable = std::string(STEPWALKER_SOURCE_DIR) + "/tests/host/private_mount.sh";
        run.arguments = std::move(mount);
        return run;
    }
    u64 saved_now() { return big_endian_at(read_file(state), NOW_OFFSET); }
    std::vector<u8> foreign_walker() {
        std::vector<u8> image(EEPROM_SIZE, 0xFF);
        for (int i = 0; i < 0x400; ++i) image[i] = static_cast<u8>(i * 3);
        return image;
    }
};
