// The command line of stepwalker-peer: options for the link, then one or more commands, each
// of which needs its own connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/peer_actions.h"


// A command as given: send-walk's route and pal are numbers or names, looked up in the content
// pack once it is read.
struct PeerRequest {
    PeerCommand command;
    std::string route = "1";
    std::string pal = "1";
};

struct PeerOptions {
    int listen_port = 9001;
    std::string walker_host = "127.0.0.1";
    int walker_port = 9000;
    int timeout_seconds = 60;
    bool json = false;
    bool help = false;
    bool list_routes = false;  // `routes`: the pack's routes and pals, no walker needed
    std::vector<PeerRequest> commands;
};

// False with a one-line reason on a bad command line.
bool parse_peer_options(const std::vector<std::string>& arguments, PeerOptions& options, std::string& error);

std::string peer_usage();
