// The window's Infrared menu on a virtual X display, driven with xdotool as a user would: the
// peer's commands run inside the program against its walker, and a second walker file meets
// it, with no other program running. What the program printed, saved and left locked tells
// what happened.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "host/link_settings.h"
#include "program_run.h"
#include "support/second_walker.h"
#include "support/test_machine.h"

namespace {

constexpr const char* SCREEN = "-screen 0 1024x768x24";  // room for the window at --scale 8
constexpr u16 VISIT_RECORD = 0xCC00, VISIT_LENGTH = 548;
constexpr u16 PARTNER_HISTORY = 0xDE24;
constexpr std::size_t RAM_IN_STATE = 4;  // a save state holds device RAM from this offset

std::vector<u8> slice(const std::vector<u8>& image, u16 address, u16 count) {
    return {image.begin() + address, image.begin() + address + count};
}

u32 ram_be32_of_state(const std::vector<u8>& state, u16 address) {
    const std::size_t at = RAM_IN_STATE + (address - RAM_START);
    return static_cast<u32>(state.at(at)) << 24 | state.at(at + 1) << 16 | state.at(at + 2) << 8 | state.at(at + 3);
}

u16 main_mode_of_state(const std::vector<u8>& state) {
    const std::size_t at = RAM_IN_STATE + (ram::main_mode - RAM_START);
    return static_cast<u16>(state.at(at) << 8 | state.at(at + 1));
}

nlohmann::json inspect_json(const TemporaryFolder& work, const std::string& file) {
    ProgramRun inspect;
    inspect.executable = build_path("stepwalker-inspect");
    inspect.arguments = {"--json", file};
    inspect.working_directory = work.path();
    ProgramResult result = run_program(inspect);
    EXPECT_EQ(result.status, 0) << result.err;
    return nlohmann::json::parse(result.out, nullptr, false);
}

TEST(InfraredMenu, ABlankWalkerIsRegisteredSentOnAWalkAndReadBack) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    ProgramResult result = run_under_virtual_display("infrared_session.sh", work, data, {}, SCREEN, 420);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    EXPECT_EQ(seen.count("missing_save"), 0u) << result.out;

    // The same words as stepwalker-peer, in the message line and on standard output.
    EXPECT_EQ(seen["registered"], "registered the walker for JUNIPER");
    EXPECT_EQ(seen["sent"].rfind("sent a walk: route 5 Cinder Ridge with pal 7 Cloudfleece, the walker's clock set to ", 0), 0u)
        << seen["sent"];
    EXPECT_EQ(seen["read"].rfind("registered walker of JUNIPER: ", 0), 0u) << seen["read"];
    EXPECT_EQ(seen["brought_back"].rfind("the walk ended; brought back: registered walker of JUNIPER: ", 0), 0u)
        << seen["brought_back"];

    // The file saved after the read: the owner, the route and the steps walked.
    nlohmann::json walker = inspect_json(work, "read.bin");
    ASSERT_TRUE(walker.is_object()) << read_text_file(work / "read.bin");
    EXPECT_EQ(walker["owner"]["name"], "JUNIPER");
    EXPECT_EQ(walker["route"]["label"], "CINDER RIDGE");
    EXPECT_EQ(walker["companion"]["id"], 0x0116) << "pal 7, Cloudfleece";
    EXPECT_GT(walker["counters"]["lifetime_steps"].get<int>(), 0);
    EXPECT_EQ(walker["problems"].size(), 0u) << walker["problems"].dump();

    // Cut off while the peer talked to it: the walker gave up the connection by itself, said
    // that the link broke off, and walked on.
    EXPECT_EQ(seen["stopped"], "Stopped register: the walker gives up the connection by itself");
    EXPECT_EQ(main_mode_of_state(read_file(work / "cut.state")), MODE_CONNECTION);
    EXPECT_EQ(seen["after_cut.state"], "reached") << "the walker shows that the link broke off";
    EXPECT_EQ(seen["home.state"], "reached");
    const std::vector<u8> after_cut = read_file(work / "after_cut.state");
    const std::vector<u8> walked = read_file(work / "walked.state");
    EXPECT_EQ(main_mode_of_state(walked), MODE_WALKING);
    EXPECT_GT(ram_be32_of_state(walked, ram::today_steps), ram_be32_of_state(after_cut, ram::today_steps));
}

TEST(InfraredMenu, TwoWalkerFilesMeetAndBothKeepTheOthersVisit) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    const std::vector<u8> demo = read_file(build_path("demo-walker.bin"));
    ASSERT_EQ(demo.size(), EEPROM_SIZE);
    std::vector<u8> second = demo;
    make_second_walker(second.data());
    write_file(work / "a.bin", demo);
    write_file(work / "b.bin", second);

    ProgramResult result = run_under_virtual_display("meeting_session.sh", work, data, {}, SCREEN, 300);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    EXPECT_EQ(seen["refused"], "b.bin is open in another Stepwalker: close it there first");
    EXPECT_EQ(seen["outcome"], "Met the walker in b.bin: SASHA's Sprigtail and your Pipkin visited each other");
    EXPECT_EQ(seen["lock_released"], "yes") << "the window lets go of the other walker once it is saved";

    const std::vector<u8> a_after = read_file(work / "a.bin");
    const std::vector<u8> b_after = read_file(work / "b.bin");
    ASSERT_EQ(a_after.size(), EEPROM_SIZE);
    ASSERT_EQ(b_after.size(), EEPROM_SIZE);
    EXPECT_EQ(slice(a_after, PARTNER_HISTORY, VISIT_LENGTH), slice(second, VISIT_RECORD, VISIT_LENGTH)) << "a keeps b's visit";
    EXPECT_EQ(slice(b_after, PARTNER_HISTORY, VISIT_LENGTH), slice(demo, VISIT_RECORD, VISIT_LENGTH)) << "b keeps a's visit";
    EXPECT_TRUE(file_exists(work / "b.bin.state")) << "the other walker is saved as the program saves its own";
}

// The link's settings as Infrared > Link… remembers them, and as --ir gives them.
TEST(InfraredLink, SettingsAreRememberedAndReadBack) {
    TemporaryFolder work;
    const std::string path = work / "infrared";
    LinkSettings defaults = read_link_settings(path);
    EXPECT_FALSE(defaults.open);
    EXPECT_EQ(link_text(defaults), "9000:127.0.0.1:9001");

    LinkSettings chosen{true, 9100, "192.168.1.20", 9101};
    ASSERT_TRUE(write_link_settings(path, chosen));
    EXPECT_EQ(read_text_file(path), "on 9100:192.168.1.20:9101\n");
    LinkSettings read = read_link_settings(path);
    EXPECT_TRUE(read.open);
    EXPECT_EQ(link_text(read), "9100:192.168.1.20:9101");

    for (const char* damaged : {"", "on", "maybe 9100:h:9101", "on 9100:h", "off 0:h:9101", "on 9100::9101"}) {
        write_file(path, std::vector<u8>(damaged, damaged + std::string(damaged).size()));
        LinkSettings fallback = read_link_settings(path);
        EXPECT_FALSE(fallback.open) << damaged;
        EXPECT_EQ(link_text(fallback), "9000:127.0.0.1:9001") << damaged;
    }
}

}  // namespace
