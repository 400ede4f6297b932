// How stepwalker-peer reports each command: the peer's own line (the same words the window and
// the page say), and for read and return-walk the inspector's report of what was read.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "frontend/peer_actions.h"
#include "tools/peer/peer_options.h"

struct CommandReport {
    bool ok = false;
    std::string line;     // the one-line outcome or error
    std::string details;  // more text after the line (the read report), may be empty
    nlohmann::json json;  // the same for --json
};

// The report of a command's outcome; what was read is named from the pack's library.
CommandReport report_command(const PeerCommand& command, const PeerOutcome& outcome, const ContentLibrary& library,
                             const std::string& library_source);

// `routes`: the pack's routes with their creatures and items, and its pals, as text or JSON.
std::string routes_listing(const ContentLibrary& library);
nlohmann::json routes_json(const ContentLibrary& library);

// Looks up send-walk's route and pal (numbers or names) in the pack; false with a one-line reason.
bool resolve_walk(const ContentLibrary& library, PeerRequest& request, std::string& error);

// Seconds since 2000-01-01 00:00 of this computer's local time, the walker's clock.
u32 walker_clock_now();
