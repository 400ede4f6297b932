// Every route of the library, with two pals each, sent to a walker through the peer library
// as a peer sends a walk: the route's and the pal's writes (the route area through the
// staging area, the variant pictures in place) and a walk start. The walker then holds the
// route block, pictures and names the library describes, walks, and its games draw only from
// that route's creatures and items: the rare creature not before its steps, every creature and
// item once the day is long enough, and a treasure dig played with the buttons finds one of
// the route's items.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/random_finds.h"
#include "firmware/ui/connect_screen.h"
#include "firmware/ui/item_search.h"
#include "frontend/content_pack.h"
#include "host/pack_folder.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"

namespace {

// EEPROM places of a walk's route and pal.
constexpr u16 ROUTE_BLOCK = 0x8F00, ROUTE_LABEL = 0x8F10, ROUTE_CREATURE_RECORDS = 0x8F52, ROUTE_ITEM_IDS = 0x8F8C;
constexpr u16 ROUTE_PICTURE = 0x8FBE, PAL_WALK = 0x91BE, CREATURE_WALKS = 0x9A7E, FOUND_SLOTS = 0xCEBC;
constexpr int DRAWS = 1000;
constexpr u8 CENTRE = HOST_BUTTON_CENTRE, RIGHT = HOST_BUTTON_RIGHT;
constexpr u8 MENU_ITEM_SEARCH = 1;

// The pack as packgen built it into the build folder; `pack_error` says why it could not be read.
std::string pack_error;

const ContentPack& pack() {
    static const ContentPack loaded = [] {
        ContentPack pack;
        load_content_pack(STEPWALKER_BUILD_DIR, pack, pack_error);
        return pack;
    }();
    return loaded;
}

u16 be16_at(const Machine& m, u32 address) { return static_cast<u16>(m.eeprom[address] << 8 | m.eeprom[address + 1]); }

std::vector<u8> eeprom_bytes(const Machine& m, u32 address, std::size_t size) {
    return std::vector<u8>(m.eeprom + address, m.eeprom + address + size);
}

// The peer's record for a walk: the walker keeps its clock (bytes 96–99 stay 0).
std::vector<u8> walk_record() {
    std::vector<u8> record(104, 0);
    record[92] = 0x01;
    return record;
}

// A walk sent as a peer sends one: the route area through its staging area, with the visit
// record of the registration; the variant pictures straight into place; then the walk start.
bool send_walk(PeerSession& peer, const std::vector<EepromRun>& walk) {
    return write_runs(peer, runs_inside(walk, ROUTE_AREA, ROUTE_AREA_END), ROUTE_STAGING - ROUTE_AREA).get() &&
           write_runs(peer, runs_inside(pack().registration, VISIT_AREA, VISIT_AREA_END),
                      static_cast<u16>(VISIT_STAGING - VISIT_AREA)).get() &&
           write_runs(peer, runs_outside(walk, ROUTE_AREA, ROUTE_AREA_END)).get() && peer.send_peer_record(0x52, walk_record()).get() &&
           peer.start_walk().get();
}

struct LibraryWalk {
    int route;
    int pal;
};

// Route N with pal 1 and with pal N + 1 (another pal once N + 1 passes the last).
std::vector<LibraryWalk> every_route_with_two_pals() {
    std::vector<LibraryWalk> walks;
    int pals = static_cast<int>(pack().library.pals.size());
    for (const PackRoute& route : pack().library.routes) {
        int other = route.number % pals + 1;
        walks.push_back({route.number, 1});
        walks.push_back({route.number, other == 1 ? 2 : other});
    }
    if (walks.empty()) walks.push_back({1, 1});  // the pack could not be read: SetUp says why
    return walks;
}

class LibraryWalks : public ::testing::TestWithParam<LibraryWalk> {
protected:
    std::unique_ptr<PipedWalker> walker;
    Machine* m = nullptr;
    const PackRoute* route = nullptr;
    const PackPal* pal = nullptr;

    void SetUp() override {
        ASSERT_TRUE(pack_error.empty()) << pack_error;
        route = pack().library.route(GetParam().route);
        pal = pack().library.pal(GetParam().pal);
        ASSERT_TRUE(route && pal);
        ASSERT_NO_FATAL_FAILURE(walker = piped_demo_walker());
        m = walker->machine.get();
        start_connect(*m);
        ASSERT_TRUE(walker->peer.connect(2000).get());
        ASSERT_TRUE(send_walk(walker->peer, pack().walk_writes(route->number, pal->number)));
        walker->peer.end();
        walker->run_ms(100);
        ASSERT_EQ(screen_state(*m), screen::comm_arrival);
    }

    void set_today_steps(u32 steps) { write_be32(*m, ram::today_steps, steps); }

    // The route creatures (slot 0–2) that draw_encounter meets over many draws.
    std::set<int> creatures_met() {
        std::set<int> met;
        for (u32 seed = 0; seed < DRAWS; ++seed) {
            write_be32(*m, ram::random_state, seed * 2654435761u);
            draw_encounter(*m);
            met.insert(ram_read(*m, ram::screen_sub) - 1);
        }
        return met;
    }

    // The item ids that draw_item finds over many draws.
    std::set<u16> items_found() {
        std::set<u16> found;
        for (u32 seed = 0; seed < DRAWS; ++seed) {
            write_be32(*m, ram::random_state, seed * 2654435761u);
            draw_item(*m);
            found.insert(read_be16(*m, item_search_ram::found_id));
        }
        return found;
    }

    // A press held long enough to wake a display that went dark.
    void press(u8 buttons) {
        m->buttons = buttons;
        walker->run_ms(600);
        m->buttons = 0;
        walker->run_ms(200);
    }
};

TEST_P(LibraryWalks, TheWalkerHoldsTheRouteAndPalTheLibraryDescribes) {
    for (const EepromRun& run : pack().walk_writes(route->number, pal->number))
        ASSERT_EQ(eeprom_bytes(*m, run.address, run.bytes.size()), run.bytes) << std::hex << run.address;

    EXPECT_EQ(be16_at(*m, ROUTE_BLOCK), pal->creature) << "the pal walks";
    EXPECT_EQ(m->eeprom[ROUTE_BLOCK + 13], pal->level);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->eeprom + ROUTE_LABEL), route->label.size()), route->label);
    EXPECT_EQ(eeprom_bytes(*m, ROUTE_PICTURE, PACK_ROUTE_PICTURE_BYTES), route->picture);
    EXPECT_EQ(eeprom_bytes(*m, PAL_WALK, PACK_WALK_PICTURE_BYTES), pack().library.creature(pal->creature)->walk);
    for (int c = 0; c < 3; ++c) {
        const PackRouteCreature& met = route->creatures[c];
        EXPECT_EQ(be16_at(*m, ROUTE_CREATURE_RECORDS + 16 * c), met.id) << "creature " << c;
        EXPECT_EQ(m->eeprom[ROUTE_CREATURE_RECORDS + 16 * c + 13], met.level) << "creature " << c;
        EXPECT_EQ(eeprom_bytes(*m, CREATURE_WALKS + PACK_WALK_PICTURE_BYTES * c, PACK_WALK_PICTURE_BYTES),
                  pack().library.creature(met.id)->walk)
            << "creature " << c;
    }
    for (int i = 0; i < 10; ++i) EXPECT_EQ(be16_at(*m, ROUTE_ITEM_IDS + 2 * i), route->items[i].id) << "item " << i;
}

TEST_P(LibraryWalks, TheGamesDrawFromTheRoutesCreaturesAndItems) {
    // A short real walk: steps are counted on this route.
    m->motion_mode = 1;
    walker->run_ms(20000);
    m->motion_mode = 0;
    ASSERT_GT(read_be32(*m, ram::today_steps), 10u);

    // The rare creature keeps away until the day has its steps; the others and the third are met.
    int rare_steps = route->creatures[0].steps;
    if (rare_steps > 0) {
        set_today_steps(static_cast<u32>(rare_steps - 1));
        EXPECT_EQ(creatures_met().count(0), 0u) << route->name << ": creature 0 before " << rare_steps << " steps";
    }
    // A long day (as many steps as the walker counts): every creature and every item turns up,
    // and nothing that is not the route's.
    set_today_steps(99999);
    EXPECT_EQ(creatures_met(), (std::set<int>{0, 1, 2})) << route->name;
    std::set<u16> route_items;
    for (const PackRouteItem& item : route->items) route_items.insert(item.id);
    EXPECT_EQ(items_found(), route_items) << route->name;

    // A treasure dig played with the buttons finds one of the route's items.
    write_be16(*m, ram::watts, 100);
    for (int presses = 0; presses < 10 && screen_state(*m) != screen::home; ++presses) press(CENTRE);
    ASSERT_EQ(screen_state(*m), screen::home);
    press(CENTRE);  // the menu, on its middle item
    for (int moves = 0; moves < 6 && ram_read(*m, ram::menu_cursor) != MENU_ITEM_SEARCH; ++moves)
        press(ram_read(*m, ram::menu_cursor) > MENU_ITEM_SEARCH ? HOST_BUTTON_LEFT : RIGHT);
    press(CENTRE);
    ASSERT_EQ(screen_state(*m), screen::item_search);
    for (int moves = 0; moves < 6 && ram_read(*m, item_search_ram::cursor) != ram_read(*m, item_search_ram::hidden_spot); ++moves)
        press(RIGHT);
    press(CENTRE);
    walker->run_ms(3000);
    ASSERT_EQ(ram_read(*m, item_search_ram::phase), ITEM_SEARCH_FOUND);
    press(CENTRE);
    EXPECT_EQ(route_items.count(be16_at(*m, FOUND_SLOTS)), 1u) << "found 0x" << std::hex << be16_at(*m, FOUND_SLOTS);
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, LibraryWalks, ::testing::ValuesIn(every_route_with_two_pals()),
                         [](const auto& info) {
                             return "route" + std::to_string(info.param.route) + "_pal" + std::to_string(info.param.pal);
                         });

}  // namespace
