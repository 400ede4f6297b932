// The peer in the page: the content pack the page fetches (its texts and the demo image handed
// in through one buffer), the pictures and names its walk chooser shows, and one peer command
// at a time run against the page's walker over the in-process link, as the window's Infrared
// menu runs them. The page reads the command's line while it waits and when it is done.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE  // built natively for the tests
#endif

#include <memory>
#include <string>
#include <vector>

#include "frontend/content_pack.h"
#include "frontend/device_picture.h"
#include "frontend/peer_actions.h"
#include "frontend/peer_link.h"
#include "peer/walker_setup.h"
#include "web/page_walker.h"
#include "web/walker_api.h"

namespace {

constexpr int PICTURE_WIDTH = 32, PICTURE_HEIGHT = 24;  // a route's picture, a walking frame
constexpr std::size_t OWNER_NAME_MOST = 16;
constexpr int FACTORY_MODE_MOST = 255;
constexpr int EVENT_MOST = 127;
constexpr const char* PAGE_RESET = "the Reset walker button under the walker";

// What the page has handed in of the pack so far.
struct PagePack {
    ContentPack pack;
    bool library = false, registration = false, image = false, font = false;
};
PagePack loaded;
std::vector<u8> transfer;  // the next file of the pack, or an owner's name, from the page
std::string problem;       // why the last pack file or command was refused
std::string words_out;     // the last text handed to the page (it copies it at once)
std::vector<u8> levels_out;

// The command running now; once it has finished, only its outcome is kept, and the link is gone,
// so the walker's infrared slots are the page's own again.
std::unique_ptr<PeerActionRun> running;
bool finished = false;
bool finished_ok = false;
std::string finished_line;

const char* hand_out(std::string text) {
    words_out = std::move(text);
    return words_out.c_str();
}

std::string transfer_text(u32 length) {
    if (length > transfer.size()) length = static_cast<u32>(transfer.size());
    return std::string(transfer.begin(), transfer.begin() + length);
}

bool refuse(const std::string& why) {
    problem = why;
    return false;
}

bool put_writes(const std::string& text, std::vector<EepromRun>& runs, const std::string& name) {
    std::string error;
    if (!parse_eeprom_writes(text, runs, error)) return refuse(name + " " + error);
    return true;
}

bool put_part(int part, int number, u32 length) {
    const std::string text = transfer_text(length);
    ContentPack& pack = loaded.pack;
    switch (part) {
    case PACK_PART_LIBRARY: {
        std::string error;
        loaded = PagePack{};
        if (!parse_content_library(text, pack.library, error)) return refuse("library.txt " + error);
        loaded.library = true;
        return true;
    }
    case PACK_PART_ROUTE:
        if (!pack.library.route(number)) return refuse("the library holds no route " + std::to_string(number));
        return put_writes(text, pack.route_writes[number], "route-" + std::to_string(number) + ".writes");
    case PACK_PART_PAL:
        if (!pack.library.pal(number)) return refuse("the library holds no pal " + std::to_string(number));
        return put_writes(text, pack.pal_writes[number], "pal-" + std::to_string(number) + ".writes");
    case PACK_PART_REGISTRATION:
        loaded.registration = put_writes(text, pack.registration, "demo-walker.writes");
        return loaded.registration;
    case PACK_PART_IMAGE:
        if (length != EEPROM_SIZE) return refuse("demo-walker.bin is not 65536 bytes long");
        pack.image.assign(transfer.begin(), transfer.begin() + length);
        loaded.image = true;
        return true;
    case PACK_PART_FONT: {
        std::string error;
        loaded.font = parse_pack_font(text, pack.font, error);
        return loaded.font || refuse(error);
    }
    default: return refuse("no such part of the pack: " + std::to_string(part));
    }
}

bool pack_ready() {
    const ContentPack& pack = loaded.pack;
    if (!loaded.library || !loaded.registration || !loaded.image || !loaded.font) return false;
    for (const PackRoute& route : pack.library.routes)
        if (!pack.route_writes.count(route.number)) return false;
    for (const PackPal& pal : pack.library.pals)
        if (!pack.pal_writes.count(pal.number)) return false;
    return true;
}

// "" when the walker can carry and draw `name` as its owner's name.
std::string owner_problem(const std::string& name) {
    if (name.empty() || name.size() > OWNER_NAME_MOST) return "An owner's name has 1 to 16 characters.";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == ' ' || (c < 0x80 && loaded.pack.font.glyphs.count(static_cast<char>(c)))) continue;
        std::size_t end = i + 1;  // the whole character, when it takes more than one byte
        while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
        return "The walker has no letter \u201C" + name.substr(i, end - i) + "\u201D.";
    }
    return "";
}

// The page's command as the peer library takes it; false with the problem when it can't run.
bool page_command(int kind, int number, int pal, u32 clock_seconds, const std::string& owner, PeerCommand& command) {
    command.number = number;
    command.pal = pal;
    command.clock_seconds = clock_seconds;
    switch (kind) {
    case PEER_REGISTER: {
        command.kind = PeerCommandKind::register_walker;
        command.owner = owner;
        const std::string why = owner_problem(owner);
        return why.empty() || refuse(why);
    }
    case PEER_SEND_WALK:
        command.kind = PeerCommandKind::send_walk;
        return (loaded.pack.library.route(number) && loaded.pack.library.pal(pal)) ||
               refuse("The pack holds no route " + std::to_string(number) + " with pal " + std::to_string(pal) + ".");
    case PEER_BRING_BACK: command.kind = PeerCommandKind::return_walk; return true;
    case PEER_GIFT_ITEM:
    case PEER_GIFT_SPECIAL:
        command.kind = kind == PEER_GIFT_ITEM ? PeerCommandKind::gift_item : PeerCommandKind::gift_special;
        return !gift_shows(command.kind, number).empty() || refuse("No such gift: " + std::to_string(number) + ".");
    case PEER_EVENT:
        command.kind = PeerCommandKind::event;
        return (number >= 0 && number <= EVENT_MOST) || refuse("An event is numbered 0 to 127.");
    case PEER_SET_CLOCK: command.kind = PeerCommandKind::sync_clock; return true;
    case PEER_FACTORY_TEST:
        command.kind = PeerCommandKind::factory_test;
        return (number >= 0 && number <= FACTORY_MODE_MOST) || refuse("A factory test mode is 0 to 255.");
    default: return refuse("No such command: " + std::to_string(kind) + ".");
    }
}

const std::vector<u8>& picture_out(const u8* bytes, std::size_t count) {
    levels_out = picture_levels(bytes, count, PICTURE_WIDTH, PICTURE_HEIGHT);
    return levels_out;
}

// "Emberling, Cinderpup and Ashwing": the creatures a walk on `route` meets.
std::string creature_names(const PackRoute& route) {
    std::string names;
    for (std::size_t i = 0; i < route.creatures.size(); ++i) {
        const PackCreature* creature = loaded.pack.library.creature(route.creatures[i].id);
        if (i > 0) names += i + 1 == route.creatures.size() ? " and " : ", ";
        names += creature ? creature->name : "?";
    }
    return names;
}

const PackCreature* pal_creature(int pal) {
    const PackPal* known = loaded.pack.library.pal(pal);
    return known ? loaded.pack.library.creature(known->creature) : nullptr;
}

}  // namespace

bool peer_waiting() { return running != nullptr; }

void peer_after_tick() {
    if (!running || waiting_past_real_time()) return;
    running->after_walker_step();
    if (!running->finished()) return;
    finished = true;
    finished_ok = running->outcome().ok;
    finished_line = running->outcome().line;
    running.reset();
}

extern "C" {

// ---- the content pack ----

// Room for `length` bytes that the page fills next: a file of the pack, or an owner's name.
EMSCRIPTEN_KEEPALIVE u8* walker_transfer_buffer(u32 length) {
    transfer.assign(length, 0);
    return transfer.data();
}

// Takes the pack's file that fills the first `length` bytes of the transfer buffer: part is a
// PACK_PART_*, number the route's or pal's. 1 when it was read; 0 with walker_pack_problem().
// The library comes first: it starts the pack afresh.
EMSCRIPTEN_KEEPALIVE int walker_pack_put(int part, int number, u32 length) { return put_part(part, number, length) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* walker_pack_problem() { return problem.c_str(); }
// 1 once every file of the pack is in: the commands can run.
EMSCRIPTEN_KEEPALIVE int walker_pack_ready() { return pack_ready() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int walker_pack_route_count() { return static_cast<int>(loaded.pack.library.routes.size()); }
EMSCRIPTEN_KEEPALIVE int walker_pack_pal_count() { return static_cast<int>(loaded.pack.library.pals.size()); }

EMSCRIPTEN_KEEPALIVE const char* walker_pack_route_name(int route) {
    const PackRoute* known = loaded.pack.library.route(route);
    return hand_out(known ? known->name : "");
}
EMSCRIPTEN_KEEPALIVE const char* walker_pack_route_creatures(int route) {
    const PackRoute* known = loaded.pack.library.route(route);
    return hand_out(known ? creature_names(*known) : "");
}
// The route's 32×24 picture as levels 0–3, row by row (all 0 for a route the pack lacks).
EMSCRIPTEN_KEEPALIVE const u8* walker_pack_route_picture(int route) {
    const PackRoute* known = loaded.pack.library.route(route);
    return known ? picture_out(known->picture.data(), known->picture.size()).data() : picture_out(nullptr, 0).data();
}

EMSCRIPTEN_KEEPALIVE const char* walker_pack_pal_name(int pal) {
    const PackCreature* creature = pal_creature(pal);
    return hand_out(creature ? creature->name : "");
}
// Walking frame 0 or 1 of the pal, 32×24 levels like a route's picture.
EMSCRIPTEN_KEEPALIVE const u8* walker_pack_pal_frame(int pal, int frame) {
    const PackCreature* creature = pal_creature(pal);
    const std::size_t frame_bytes = device_picture_bytes(PICTURE_WIDTH, PICTURE_HEIGHT);
    if (!creature || frame < 0 || frame > 1 || creature->walk.size() < 2 * frame_bytes) return picture_out(nullptr, 0).data();
    return picture_out(creature->walk.data() + frame * frame_bytes, frame_bytes).data();
}

// "" when the first `length` bytes of the transfer buffer (UTF-8) can be a walker's owner.
EMSCRIPTEN_KEEPALIVE const char* walker_owner_name_problem(u32 length) {
    if (!loaded.font) return hand_out("The content pack isn't loaded.");
    return hand_out(owner_problem(transfer_text(length)));
}

// What the walker shows for a gift (PEER_GIFT_ITEM or PEER_GIFT_SPECIAL and its number).
EMSCRIPTEN_KEEPALIVE const char* walker_gift_shows(int kind, int number) {
    return hand_out(gift_shows(kind == PEER_GIFT_ITEM ? PeerCommandKind::gift_item : PeerCommandKind::gift_special, number));
}

EMSCRIPTEN_KEEPALIVE const char* walker_factory_test_warning() { return hand_out(factory_test_warning(PAGE_RESET)); }

// ---- one command ----

// Starts a PEER_* command against the walker: it waits for the user to choose Connect on the
// walker, then does its work while the page runs the walker. number: the route, gift, event or
// factory mode; pal: the walk's pal; clock_seconds: the walker's clock to set (seconds since
// 2000-01-01 00:00 local time); own_random: the peer's connection id; the owner's name is the
// first owner_length bytes of the transfer buffer. A command still running is dropped. 1 when
// it started; 0 with walker_pack_problem() when it can't run.
EMSCRIPTEN_KEEPALIVE int walker_peer_start(int kind, int number, int pal, u32 clock_seconds, u32 own_random,
                                           u32 owner_length) {
    if (!pack_ready()) {
        refuse("The content pack isn't loaded.");
        return 0;
    }
    PeerCommand command;
    if (!page_command(kind, number, pal, clock_seconds, transfer_text(owner_length), command)) return 0;
    running.reset();
    finished = false;
    const ConnectionId id{static_cast<u8>(own_random >> 24), static_cast<u8>(own_random >> 16), static_cast<u8>(own_random >> 8),
                          static_cast<u8>(own_random)};
    running = std::make_unique<PeerActionRun>(page_walker(), std::move(command), loaded.pack, id);
    return 1;
}

// 1 while the command waits for Connect or talks to the walker.
EMSCRIPTEN_KEEPALIVE int walker_peer_running() { return running ? 1 : 0; }
// 1 once it has finished (until the next start or walker_peer_drop); walker_peer_ok() then
// says whether it did what it was asked.
EMSCRIPTEN_KEEPALIVE int walker_peer_finished() { return finished ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int walker_peer_ok() { return finished && finished_ok ? 1 : 0; }
// While it waits for Connect, the whole seconds left; otherwise 0.
EMSCRIPTEN_KEEPALIVE int walker_peer_seconds_left() { return running ? running->seconds_left_to_connect() : 0; }

// "Choose Connect on the walker (57 s left)", "Talking to the walker: register…", then the
// outcome in one line, as stepwalker-peer says it; "" when no command was started.
EMSCRIPTEN_KEEPALIVE const char* walker_peer_line() {
    if (running) return hand_out(running->status_line());
    return hand_out(finished ? finished_line : "");
}

// Forgets the command: one still running is abandoned halfway, and the walker times out as
// after a broken connection.
EMSCRIPTEN_KEEPALIVE void walker_peer_drop() {
    running.reset();
    finished = false;
}

}  // extern "C"
