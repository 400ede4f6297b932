// The peer in the page, through the calls the page makes: the content pack handed in file by
// file, the walk chooser's names and pictures, and the peer's commands run against the page's
// walker in turns of the page's loop while the user chooses Connect on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "device/machine.h"
#include "frontend/content_pack.h"
#include "web/page_fixture.h"

namespace {

constexpr double TURN_MS = 25;  // the page's quick turns while something feeds the walker
constexpr int MOTION_WALKING = 1;
constexpr u32 CLOCK_14_05_09 = 9000 * 86400 + 14 * 3600 + 5 * 60 + 9;  // seconds since 2000

ContentLibrary library() {
    ContentLibrary read;
    std::string error;
    EXPECT_TRUE(parse_content_library(build_file_text("pack/library.txt"), read, error)) << error;
    return read;
}

// Turns of the page's loop until the command has finished or `seconds` of real time went by.
void run_turns(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 1000 / TURN_MS) && walker_peer_running(); ++i) walker_run_real_time(TURN_MS);
}

// The user presses the centre button for a fifth of a second, in the page's turns.
void press_centre() {
    walker_set_buttons(HOST_BUTTON_CENTRE);
    for (int i = 0; i < 8; ++i) walker_run_real_time(TURN_MS);
    walker_set_buttons(0);
    for (int i = 0; i < 8; ++i) walker_run_real_time(TURN_MS);
}

// Presses the centre button until the peer no longer waits for Connect: the first press may
// wake the display, and a registered walker's menu opens on Connect.
void choose_connect() {
    for (int i = 0; i < 4 && walker_peer_seconds_left() > 0; ++i) press_centre();
}

void boot_image(const std::vector<u8>& image) {
    std::memcpy(walker_eeprom(), image.data(), EEPROM_SIZE);
    walker_boot(0);
    run_seconds(1);
}

int start(int kind, int number = 0, int pal = 0, const std::string& owner = "", u32 clock = 0) {
    std::memcpy(walker_transfer_buffer(static_cast<u32>(owner.size())), owner.data(), owner.size());
    return walker_peer_start(kind, number, pal, clock, 0x13572468, static_cast<u32>(owner.size()));
}

std::string owner_problem(const std::string& name) {
    std::memcpy(walker_transfer_buffer(static_cast<u32>(name.size())), name.data(), name.size());
    return walker_owner_name_problem(static_cast<u32>(name.size()));
}

std::vector<u8> levels(const u8* picture) { return {picture, picture + 32 * 24}; }

TEST(PagePack, EveryFileMustBeInBeforeACommandRuns) {
    install_open_rom();
    ASSERT_EQ(put_pack_part(PACK_PART_LIBRARY, 0, build_file_text("pack/library.txt")), 1);
    EXPECT_EQ(walker_pack_ready(), 0) << "the library alone";
    EXPECT_EQ(start(PEER_SET_CLOCK), 0);
    EXPECT_STREQ(walker_pack_problem(), "The content pack isn't loaded.");

    struct Case {
        const char* what;
        int part, number;
        std::string bytes;
        const char* problem;
    };
    const Case refused[] = {
        {"a route the library lacks", PACK_PART_ROUTE, 99, build_file_text("pack/route-1.writes"), "the library holds no route 99"},
        {"a pal the library lacks", PACK_PART_PAL, 0, build_file_text("pack/pal-1.writes"), "the library holds no pal 0"},
        {"a short image", PACK_PART_IMAGE, 0, std::string(1000, '\xFF'), "demo-walker.bin is not 65536 bytes long"},
        {"writes that are none", PACK_PART_REGISTRATION, 0, "8F00 zz\n", "demo-walker.writes line 1"},
        {"a font without glyphs", PACK_PART_FONT, 0, "nothing here\n", "font.txt holds no glyphs"},
        {"no such part", 17, 0, "", "no such part of the pack: 17"},
        {"a library of another format", PACK_PART_LIBRARY, 0, "library 2\n", "library.txt line 1: this reader knows library format 1"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(put_pack_part(c.part, c.number, c.bytes), 0) << c.what;
        EXPECT_NE(std::string(walker_pack_problem()).find(c.problem), std::string::npos) << c.what << ": " << walker_pack_problem();
    }
    EXPECT_EQ(walker_pack_ready(), 0);
    hand_in_pack();
    // A library handed in again starts the pack afresh.
    ASSERT_EQ(put_pack_part(PACK_PART_LIBRARY, 0, build_file_text("pack/library.txt")), 1);
    EXPECT_EQ(walker_pack_ready(), 0);
    hand_in_pack();
}

// The chooser's tiles: each route's name, the creatures it meets and its picture; each pal's
// name and its two walking frames, as levels the page paints in the screen's four shades.
TEST(PagePack, TheChooserShowsTheLibrarysNamesAndPictures) {
    hand_in_pack();
    const ContentLibrary known = library();
    ASSERT_GE(walker_pack_route_count(), 8);
    ASSERT_GE(walker_pack_pal_count(), 8);
    EXPECT_STREQ(walker_pack_route_name(5), "Cinder Ridge");
    const PackRoute& route = *known.route(5);
    EXPECT_EQ(std::string(walker_pack_route_creatures(5)), known.creature(route.creatures[0].id)->name + ", " +
                                                               known.creature(route.creatures[1].id)->name + " and " +
                                                               known.creature(route.creatures[2].id)->name);
    EXPECT_EQ(std::string(walker_pack_pal_name(7)), known.creature(known.pal(7)->creature)->name);

    std::vector<std::vector<u8>> pictures;
    for (int n = 1; n <= walker_pack_route_count(); ++n) {
        std::vector<u8> picture = levels(walker_pack_route_picture(n));
        EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](u8 level) { return level <= 3; })) << "route " << n;
        EXPECT_GT(std::count_if(picture.begin(), picture.end(), [](u8 level) { return level == 3; }), 20) << "route " << n << " has ink";
        EXPECT_TRUE(std::find(pictures.begin(), pictures.end(), picture) == pictures.end()) << "route " << n << " looks its own";
        pictures.push_back(picture);
    }
    const std::vector<u8> first = levels(walker_pack_pal_frame(7, 0));
    const std::vector<u8> second = levels(walker_pack_pal_frame(7, 1));
    EXPECT_NE(first, second) << "the two frames of a walk differ";
    EXPECT_GT(std::count(first.begin(), first.end(), 3), 20);

    // What the library lacks reads empty.
    EXPECT_STREQ(walker_pack_route_name(99), "");
    EXPECT_STREQ(walker_pack_pal_name(0), "");
    const std::vector<u8> none = levels(walker_pack_pal_frame(7, 2));
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](u8 level) { return level == 0; }));
}

TEST(PagePeer, CommandsThatCantRunSayWhy) {
    hand_in_pack();
    struct Case {
        const char* what;
        int kind, number, pal;
        std::string owner;
        const char* problem;
    };
    const Case cases[] = {
        {"no owner", PEER_REGISTER, 0, 0, "", "An owner's name has 1 to 16 characters."},
        {"a long owner", PEER_REGISTER, 0, 0, "Seventeen letters", "An owner's name has 1 to 16 characters."},
        {"a letter the font lacks", PEER_REGISTER, 0, 0, "Zo\xC3\xAB", "The walker has no letter \u201C\xC3\xAB\u201D."},
        {"a route the pack lacks", PEER_SEND_WALK, 99, 1, "", "The pack holds no route 99 with pal 1."},
        {"a pal the pack lacks", PEER_SEND_WALK, 1, 0, "", "The pack holds no route 1 with pal 0."},
        {"item gift 4", PEER_GIFT_ITEM, 4, 0, "", "No such gift: 4."},
        {"special gift 8", PEER_GIFT_SPECIAL, 8, 0, "", "No such gift: 8."},
        {"event 128", PEER_EVENT, 128, 0, "", "An event is numbered 0 to 127."},
        {"no such command", 42, 0, 0, "", "No such command: 42."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(start(c.kind, c.number, c.pal, c.owner), 0) << c.what;
        EXPECT_STREQ(walker_pack_problem(), c.problem) << c.what;
        EXPECT_EQ(walker_peer_running(), 0) << c.what;
    }
    EXPECT_EQ(owner_problem("Juniper Lee-Ash"), "");
    EXPECT_EQ(owner_problem("J"), "");
    EXPECT_STREQ(walker_gift_shows(PEER_GIFT_SPECIAL, 5), "the special pal Twinkle, and all four stamps");
    EXPECT_STREQ(walker_gift_shows(PEER_GIFT_ITEM, 0), "\"A new stamp!\"");
    EXPECT_NE(std::string(walker_factory_test_warning()).find("the Reset walker button under the walker"), std::string::npos);
}

// A blank walker registered, sent on a walk on route 5 with pal 7, walked and brought back,
// each command started by the page and waiting for the user's Connect, in the page's turns.
TEST(PagePeer, ABlankWalkerIsRegisteredWalkedAndBroughtBack) {
    install_open_rom();
    hand_in_pack();
    boot_image(std::vector<u8>(EEPROM_SIZE, 0xFF));
    ASSERT_EQ(walker_is_registered(), 0);
    EXPECT_STREQ(walker_owner_name(), "");

    ASSERT_EQ(start(PEER_REGISTER, 0, 0, "Juniper"), 1) << walker_pack_problem();
    EXPECT_STREQ(walker_peer_line(), "Choose Connect on the walker (60 s left)");
    run_turns(3);
    EXPECT_EQ(walker_peer_seconds_left(), 57);
    EXPECT_STREQ(walker_peer_line(), "Choose Connect on the walker (57 s left)");
    const double connected_at = walker_device_seconds();
    press_centre();  // a blank walker's centre button connects
    run_turns(60);
    ASSERT_EQ(walker_peer_finished(), 1);
    EXPECT_EQ(walker_peer_ok(), 1) << walker_peer_line();
    EXPECT_STREQ(walker_peer_line(), "registered the walker for Juniper");
    // Hundreds of packets, one each way per short tick: under a second, where ticks as long as
    // the page's turns take nine.
    EXPECT_LT(walker_device_seconds() - connected_at, 3.0);

    // Until its first walk the walker shows its start picture, whose centre button connects,
    // once the screen that ends the connection has gone by itself.
    run_seconds(3);
    EXPECT_EQ(std::string(walker_owner_name()), "Juniper");
    ASSERT_EQ(start(PEER_SEND_WALK, 5, 7), 1) << walker_pack_problem();
    press_centre();
    run_turns(60);
    ASSERT_EQ(walker_peer_finished(), 1);
    const ContentLibrary known = library();
    EXPECT_EQ(std::string(walker_peer_line()), "sent a walk: route 5 Cinder Ridge with pal 7 " + known.creature(known.pal(7)->creature)->name);
    run_seconds(20);  // the arrival
    walker_set_motion_mode(MOTION_WALKING);
    run_seconds(60);
    walker_set_motion_mode(0);
    run_seconds(3);
    EXPECT_GT(walker_today_steps(), 60u);
    EXPECT_EQ(walker_is_registered(), 1);

    ASSERT_EQ(start(PEER_BRING_BACK), 1);
    choose_connect();
    run_turns(60);
    ASSERT_EQ(walker_peer_finished(), 1);
    EXPECT_EQ(walker_peer_ok(), 1) << walker_peer_line();
    const std::string line = walker_peer_line();
    const std::string steps = std::to_string(walker_today_steps());
    EXPECT_EQ(line.rfind("the walk ended; brought back: registered walker of Juniper: " + steps + " steps", 0), 0u) << line;
}

// A command given up halfway leaves the walker to time out as after a broken connection; its
// infrared port goes back to the link between tabs. Booting another walker gives one up too.
TEST(PagePeer, ACommandDroppedHalfwayLeavesTheWalkerToItsLink) {
    install_open_rom();
    hand_in_pack();
    boot_image(std::vector<u8>(EEPROM_SIZE, 0xFF));
    ASSERT_EQ(start(PEER_REGISTER, 0, 0, "Juniper"), 1);
    press_centre();
    for (int i = 0; i < 8; ++i) walker_run_real_time(TURN_MS);
    ASSERT_EQ(walker_peer_running(), 1);
    ASSERT_EQ(walker_is_connecting(), 1);
    EXPECT_EQ(walker_link_take(), 0u) << "the peer hears the walker, not the other tabs";
    walker_peer_drop();
    EXPECT_STREQ(walker_peer_line(), "");
    run_seconds(10);
    EXPECT_EQ(walker_is_connecting(), 0) << "it gave up";

    walker_link_take();
    press_centre();
    EXPECT_GT(walker_link_take(), 0u) << "its advertisement goes to the other tabs again";

    ASSERT_EQ(start(PEER_SET_CLOCK, 0, 0, "", CLOCK_14_05_09), 1);
    put_demo_walker();
    walker_boot(0);
    EXPECT_EQ(walker_peer_running(), 0);
}

}  // namespace
