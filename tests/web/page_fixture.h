// The page's walker as the page starts it, for the tests of its interface: our ROM installed,
// an EEPROM image put in place, device time run in the page's calls, and the content pack's
// files handed in as the page hands them in after fetching them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/golden_frames.h"
#include "support/test_machine.h"
#include "web/walker_api.h"

inline void install_open_rom() {
    const std::vector<u8>& rom = open_rom_image();
    std::memcpy(walker_rom_buffer(), rom.data(), rom.size());
    ASSERT_EQ(walker_install_rom(static_cast<u32>(rom.size())), 1);
}

inline void put_demo_walker() {
    auto scratch = make_test_machine();
    load_demo_walker(*scratch);
    std::memcpy(walker_eeprom(), scratch->eeprom, EEPROM_SIZE);
}

inline void run_seconds(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 100); ++i) walker_tick(10);
}

inline std::string build_file_text(const std::string& name) {
    std::ifstream file(build_path(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Hands one file's bytes to walker_pack_put; its verdict.
inline int put_pack_part(int part, int number, const std::string& bytes) {
    std::memcpy(walker_transfer_buffer(static_cast<u32>(bytes.size())), bytes.data(), bytes.size());
    return walker_pack_put(part, number, static_cast<u32>(bytes.size()));
}

// Every file of the pack in the build folder, the library first.
inline void hand_in_pack() {
    ASSERT_EQ(put_pack_part(PACK_PART_LIBRARY, 0, build_file_text("pack/library.txt")), 1) << walker_pack_problem();
    for (int route = 1; route <= walker_pack_route_count(); ++route)
        ASSERT_EQ(put_pack_part(PACK_PART_ROUTE, route, build_file_text("pack/route-" + std::to_string(route) + ".writes")), 1);
    for (int pal = 1; pal <= walker_pack_pal_count(); ++pal)
        ASSERT_EQ(put_pack_part(PACK_PART_PAL, pal, build_file_text("pack/pal-" + std::to_string(pal) + ".writes")), 1);
    ASSERT_EQ(put_pack_part(PACK_PART_REGISTRATION, 0, build_file_text("demo-walker.writes")), 1);
    ASSERT_EQ(put_pack_part(PACK_PART_IMAGE, 0, build_file_text("demo-walker.bin")), 1);
    ASSERT_EQ(put_pack_part(PACK_PART_FONT, 0, build_file_text("pack/font.txt")), 1);
    ASSERT_EQ(walker_pack_ready(), 1);
}
