// The command line of stepwalker-peer: options for the link, then one or more commands, each
// of which needs its own connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PeerCommandKind { register_walker, send_walk, read, return_walk, gift_item, gift_special, event, sync_clock,
                             factory_test, motion_test };

struct PeerCommand {
    PeerCommandKind kind = PeerCommandKind::read;
    std::string owner;         // register: empty keeps the pack's owner
    int number = 1;            // send-walk route; gift/event number; factory-test mode
    int companion = 1;         // send-walk
    std::vector<std::uint8_t> limits;  // motion-test: eight bytes
};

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
std::string command_name(PeerCommandKind kind);
