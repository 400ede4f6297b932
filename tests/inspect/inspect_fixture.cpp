/*
 * Turns files from the build folder into byte vectors, machines and reports for the inspector's
 * tests. The byte vector is the common form: machines are filled from one and copied back into
 * one. Whole-image copies rely on it holding EEPROM_SIZE bytes. A failed load is recorded as a
 * test failure, but the helper still returns a value.
 */
#include "inspect_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "support/test_machine.h"

std::vector<u8> demo_walker_image() {
    std::ifstream in(build_path("demo-walker.bin"), std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size(), EEPROM_SIZE) << "build/demo-walker.bin is missing: build the generate_pack target";
    // Pads a short or absent file with 0xFF, so that later fixed-size copies stay within the
    // vector even after the check above has failed.
    bytes.resize(EEPROM_SIZE, 0xFF);
    return bytes;
}

RomSignature open_rom_signature() {
    RomSignature rom;
    std::string error;
    EXPECT_TRUE(find_rom_signature(build_path("PWROM.bin"), rom, error)) << error;
    return rom;
}

WalkerReport inspect_image(const std::vector<u8>& image, const RomSignature& rom) {
    WalkerFiles files;
    std::copy(image.begin(), image.end(), files.eeprom.begin());
    files.facts.path = "memory";
    files.facts.bytes_read = image.size();
    return inspect_walker(files, rom);
}

std::vector<u8> image_after_walk(std::vector<u8> image, int route, int pal) {
    std::vector<EepromRun> writes = built_pack().walk_writes(route, pal);
    EXPECT_FALSE(writes.empty()) << "the pack has no route " << route << " or no pal " << pal;
    for (const EepromRun& run : writes) std::copy(run.bytes.begin(), run.bytes.end(), image.begin() + run.address);
    return image;
}

std::unique_ptr<Machine> machine_with_image(const std::vector<u8>& image) {
    auto machine = make_test_machine();
    std::memcpy(machine->eeprom, image.data(), EEPROM_SIZE);
    return machine;
}

std::vector<u8> image_of(const Machine& machine) { return std::vector<u8>(machine.eeprom, machine.eeprom + EEPROM_SIZE); }
