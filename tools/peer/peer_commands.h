// What each stepwalker-peer command does once the walker is connected, and how it reports.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "peer/peer_session.h"
#include "peer/walker_setup.h"
#include "tools/peer/peer_options.h"

// The content pack a peer hands out: its list of writes and the image they make.
struct ContentPack {
    std::vector<EepromRun> writes;
    std::vector<std::uint8_t> image;
};

// Reads demo-walker.writes and demo-walker.bin from `folder`; false with a one-line reason.
bool load_content_pack(const std::string& folder, ContentPack& pack, std::string& error);

struct CommandOutcome {
    bool ok = false;
    std::string line;       // the one-line outcome or error
    std::string details;    // more text after the line (the read report), may be empty
    nlohmann::json json;    // the same for --json
};

// Runs one command on a connected session and leaves the connection ended.
CommandOutcome run_peer_command(PeerSession& peer, const PeerCommand& command, const ContentPack& pack);

// Seconds since 2000-01-01 00:00 of this computer's local time, the walker's clock.
std::uint32_t walker_clock_now();
