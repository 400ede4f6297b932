/*
 * Compares a drawn frame with a stored PGM picture as encoded bytes, so header and pixels must
 * both match. In update mode the picture is rewritten and nothing is compared; otherwise a match
 * deletes any leftover .actual.pgm and a mismatch writes a new one. Separately, it fills a
 * machine's EEPROM from the demo image.
 */
#include "support/golden_frames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/screenshot.h"
#include "support/test_machine.h"

namespace {

std::string golden_path(const std::string& folder, const std::string& name, const char* suffix) {
    return std::string(STEPWALKER_SOURCE_DIR) + "/tests/golden/" + folder + "/" + name + suffix;
}

// A file that can't be opened gives an empty vector, which expect_golden_frame reports as missing.
std::vector<u8> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool updating_goldens() {
    const char* update = std::getenv("STEPWALKER_UPDATE_GOLDEN");
    return update != nullptr && std::strcmp(update, "1") == 0;
}

}  // namespace

void expect_golden_frame(const std::string& folder, const std::string& name, const Frame& frame) {
    std::string expected_path = golden_path(folder, name, ".pgm");
    std::string actual_path = golden_path(folder, name, ".actual.pgm");
    if (updating_goldens()) {
        ASSERT_TRUE(write_screenshot(expected_path, frame.data())) << expected_path;
        std::remove(actual_path.c_str());
        return;
    }
    std::vector<u8> drawn = pgm_image(frame.data());
    std::vector<u8> expected = read_file(expected_path);
    if (expected == drawn) {
        std::remove(actual_path.c_str());
        return;
    }
    write_screenshot(actual_path, frame.data());
    int differing = 0;
    // Bytes are paired up only when both images have the same length; otherwise the count stays 0.
    if (expected.size() == drawn.size())
        for (size_t i = 0; i < drawn.size(); ++i) differing += expected[i] != drawn[i];
    ADD_FAILURE() << "screen " << name << " differs from " << expected_path
                  << (expected.empty() ? " (missing)" : " in " + std::to_string(differing) + " pixels")
                  << "; drawn: " << actual_path;
}

void load_demo_walker(Machine& machine) {
    std::ifstream pack(build_path("demo-walker.bin"), std::ios::binary);
    // The read fails unless it delivers EEPROM_SIZE bytes, so a missing and a short file both end
    // here; a longer one is accepted.
    bool loaded = static_cast<bool>(pack.read(reinterpret_cast<char*>(machine.eeprom), EEPROM_SIZE));
    ASSERT_TRUE(loaded) << build_path("demo-walker.bin") << " is missing or short: build the generate_pack target";
}
