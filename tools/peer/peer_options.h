// The command line of stepwalker-peer: options for the link, then one or more commands, each
// of which needs its own connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/peer_actions.h"


struct PeerOptions {
    int listen_port = 9001;
    std::string walker_host = "127.0.0.1";
    int walker_port = 9000;
    int timeout_seconds = 60;
    bool json = false;
    bool help = false;
    std::vector<PeerCommand> commands;
};

// False with a one-line reason on a bad command line.
bool parse_peer_options(const std::vector<std::string>& arguments, PeerOptions& options, std::string& error);

std::string peer_usage();
