// Replays the fuzzers' kept corpus (tests/fuzz/corpus/TARGET/*) through the same entry points,
// so every input that once found a fault, and the seeds, run with every test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "support/test_machine.h"

namespace {

// The name does double duty: it is the folder under tests/fuzz/corpus and the suffix of the test's
// name, so it may hold only letters, digits and underscores.
struct Target {
    const char* name;
    void (*run)(const u8*, std::size_t);
};

// A file that can't be opened yields an empty vector, which is still replayed and counted, just
// like an empty corpus file.
std::vector<u8> read_bytes(const std::filesystem::path& path) {
    std::vector<u8> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        u8 chunk[4096];
        std::size_t count;
        while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
        std::fclose(file);
    }
    return bytes;
}

class CorpusReplay : public ::testing::TestWithParam<Target> {};

TEST_P(CorpusReplay, EveryKeptInputRunsCleanly) {
    const std::filesystem::path folder = std::filesystem::path(STEPWALKER_SOURCE_DIR) / "tests/fuzz/corpus" / GetParam().name;
    int replayed = 0;
    // The iterator throws when the folder doesn't exist, which fails the test before the count
    // below is reached; the count catches a folder that holds no regular files.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<u8> bytes = read_bytes(entry.path());
        // A target returns nothing to compare: a broken rule traps and ends the process, so coming
        // back from this call is the pass.
        GetParam().run(bytes.data(), bytes.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "the corpus of " << GetParam().name << " is missing";
}

// A new target needs an entry here as well as a corpus folder of the same name.
INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay,
                         ::testing::Values(Target{"save_state", fuzz_save_state}, Target{"eeprom_image", fuzz_eeprom_image},
                                           Target{"input_script", fuzz_input_script},
                                           Target{"ir_stream", fuzz_ir_stream}, Target{"peer_replies", fuzz_peer_replies},
                                           Target{"command_line", fuzz_command_line},
                                           Target{"inspector", fuzz_inspector}),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
