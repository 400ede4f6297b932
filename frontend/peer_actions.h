// What each peer command does once the walker is connected, and the one line that says what
// happened: the same work and the same words for stepwalker-peer, the window's Infrared menu
// and the page. Each action is a PeerTask, so a front end can run it inside its own loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/machine.h"
#include "frontend/content_pack.h"
#include "peer/peer_session.h"

enum class PeerCommandKind { register_walker, send_walk, read, return_walk, gift_item, gift_special, event, sync_clock,
                             factory_test, motion_test };

struct PeerCommand {
    PeerCommandKind kind = PeerCommandKind::read;
    std::string owner;                 // register: empty keeps the pack's owner
    int number = 1;                    // send-walk route; gift/event number; factory-test mode
    int pal = 1;                       // send-walk
    std::vector<std::uint8_t> limits;  // motion-test: eight bytes
    // send-walk and sync-clock: the walker's clock to set, in seconds since 2000-01-01 00:00 of
    // the computer's local time (the front end reads its own clock); 0 leaves a walk's clock be.
    u32 clock_seconds = 0;
};

std::string command_name(PeerCommandKind kind);

struct PeerOutcome {
    bool ok = false;
    std::string line;                // what happened on the walker, or what went wrong
    std::string owner;               // register: the name the walker now has
    std::vector<u8> walker_image;    // read, return-walk: the EEPROM as read (0xFF where not read)
    bool walk_may_have_ended = false;  // return-walk: the walk end got no fitting reply
};

// Runs one command on a connected session and leaves the connection ended.
PeerTask<PeerOutcome> run_peer_command(PeerSession& peer, PeerCommand command, const ContentPack& pack);

// Waits for the walker's Connect for up to timeout_ms, then runs the command; a walker that
// never answered gives an outcome that says so.
PeerTask<PeerOutcome> connect_and_run(PeerSession& peer, PeerCommand command, const ContentPack& pack, int timeout_ms);

// What the walker's gift screen shows for gift item N (0–3) or gift special N (0–7), in the
// words of the gift's line: "\"A new stamp!\"", "the special pal Twinkle, and all four stamps".
std::string gift_shows(PeerCommandKind kind, int number);

// What the factory test does to a walker, said before it runs (a confirmation asks for it).
std::string factory_test_warning();

// The line of a connection that never came.
std::string no_walker_line(int timeout_seconds);

// Seconds since 2000-01-01 00:00 of the local time that `unix_seconds` is, `utc_offset_seconds`
// east of UTC: the walker's clock.
u32 walker_clock_from_unix(std::int64_t unix_seconds, std::int64_t utc_offset_seconds);
// "14:05:09" for a walker clock.
std::string time_of_day_words(u32 walker_seconds);
