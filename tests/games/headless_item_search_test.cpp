// End to end: the headless runner boots the demo walker, walks, opens the menu and plays the
// item search blind until a find; the saved EEPROM file holds the item in a found-item slot.
// The same script, run by the program:
//   stepwalker --rom PWROM.bin --headless 92 --script "$(item_search_script)" --shot x.png COPY.bin
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/ram_map.h"
#include "host/headless_runner.h"
#include "support/test_machine.h"

namespace {

// Walks for 8 s, then plays `games` item searches: pick spot 0, then (after a miss) spot 1.
// The presses are chosen so that every outcome of a game (a find at either try, or two misses)
// ends on the home screen, so the next game starts from there whatever happened.
std::string item_search_script(int games, double& end_seconds) {
    std::string script = "0:W,8:";
    double t = 9.0;
    auto press = [&](char key, double wait) {
        char entry[64];
        std::snprintf(entry, sizeof entry, ",%g:%c,%g:", t, key, t + 0.2);
        script += entry;
        t += wait;
    };
    for (int game = 0; game < games; ++game) {
        press('E', 1);    // home → menu (item 2)
        press('L', 1);    // item 1: the item search
        press('E', 1);    // pay and start
        press('E', 3);    // pick spot 0; the reveal runs
        press('E', 1);    // found → home          | missed → hint
        press('E', 1);    // home → menu (item 2)  | hint → choose
        press('R', 1);    // menu item 3           | cursor to spot 1
        press('E', 3);    // profile               | pick spot 1; the reveal runs
        press('E', 1.5);  // profile → home        | found or missed → home
    }
    end_seconds = t + 2;
    return script;
}

std::vector<u8> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(HeadlessItemSearch, TheDemoWalkerFindsAnItemAndSavesIt) {
    std::vector<u8> demo = read_file(build_path("demo-walker.bin"));
    ASSERT_EQ(demo.size(), EEPROM_SIZE) << "build/demo-walker.bin is missing: build the generate_pack target";

    std::string pattern = (std::filesystem::temp_directory_path() / "stepwalker-games-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::filesystem::path folder = pattern;
    std::string eeprom_path = (folder / "walker.bin").string();
    {
        std::ofstream file(eeprom_path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(demo.data()), static_cast<std::streamsize>(demo.size()));
    }

    auto machine = make_test_machine();
    std::copy(demo.begin(), demo.end(), machine->eeprom);
    double seconds = 0;
    std::string script = item_search_script(6, seconds);
    EXPECT_EQ(run_headless(*machine, seconds, script, (folder / "screen.pgm").string(), eeprom_path), 0);

    std::vector<u8> saved = read_file(eeprom_path);
    ASSERT_EQ(saved.size(), EEPROM_SIZE);
    auto id_at = [&](u32 address) { return static_cast<u16>(saved[address] << 8 | saved[address + 1]); };
    std::vector<u16> route_items;
    for (u32 i = 0; i < 10; ++i) route_items.push_back(id_at(0x8F8C + 2 * i));
    int found = 0;
    for (u32 slot = 0; slot < 3; ++slot) {
        u16 id = id_at(0xCEBC + 4 * slot);
        if (id == 0) continue;
        ++found;
        EXPECT_NE(std::find(route_items.begin(), route_items.end(), id), route_items.end()) << "slot " << slot;
    }
    EXPECT_GE(found, 1);
    EXPECT_EQ(saved[0xCF90], 11) << "the first find is journalled";
    EXPECT_EQ(machine->ram[ram::screen_state - RAM_START], 0) << "every game ends on the home screen";
    u16 watts_before = static_cast<u16>(demo[0x0156 + 14] << 8 | demo[0x0156 + 15]);
    u16 cost = open_rom_window()[0xBF0F - ROM_WINDOW_START];
    EXPECT_LE(id_at(0x0156 + 14), watts_before - cost) << "the games were paid for and the status saved";
    std::filesystem::remove_all(folder);
}

}  // namespace
