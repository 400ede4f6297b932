// stepwalker-peer: a peer for a walker run with --ir, one connection per command.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <random>
#include <string>

#include "peer/udp_transport.h"
#include "tools/peer/peer_commands.h"
#include "tools/peer/peer_options.h"

namespace {

constexpr int CONNECT_SLICE_MS = 1000;

// The folder of this program, where the build puts the content pack beside it.
std::string program_folder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string text(path, static_cast<std::size_t>(length));
    std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

ConnectionId random_id() {
    std::random_device source;
    ConnectionId id;
    for (std::uint8_t& byte : id) byte = static_cast<std::uint8_t>(source());
    return id;
}

// Waits for the walker's advertisement and handshake, with a live count on a terminal.
bool wait_for_walker(PeerSession& peer, int timeout_seconds) {
    std::cerr << "Waiting for the walker: choose Connect on it" << std::endl;
    bool live = isatty(STDERR_FILENO) != 0;
    for (int left = timeout_seconds; left > 0; --left) {
        if (live) std::cerr << "\r  " << left << " s left " << std::flush;
        if (peer.connect(CONNECT_SLICE_MS)) {
            if (live) std::cerr << "\r  connected     " << std::endl;
            return true;
        }
    }
    if (live) std::cerr << "\r              \r" << std::flush;
    return false;
}

void report(const PeerOptions& options, const CommandOutcome& outcome) {
    if (options.json) {
        std::cout << outcome.json.dump() << std::endl;
        if (!outcome.ok) std::cerr << "stepwalker-peer: " << outcome.line << std::endl;
        return;
    }
    if (!outcome.ok) {
        std::cerr << "stepwalker-peer: " << outcome.line << std::endl;
        return;
    }
    std::cout << outcome.line << std::endl;
    if (!outcome.details.empty()) std::cout << outcome.details;
}

}  // namespace

int main(int argc, char** argv) {
    PeerOptions options;
    std::string error;
    if (!parse_peer_options(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "stepwalker-peer: " << error << std::endl;
        return 1;
    }
    if (options.help) {
        std::cout << peer_usage();
        return 0;
    }
    ContentPack pack;
    if (!load_content_pack(program_folder(), pack, error)) {
        std::cerr << "stepwalker-peer: " << error << std::endl;
        return 1;
    }
    UdpTransport link;
    if (!link.open(options.listen_port, options.walker_host, options.walker_port, error)) {
        std::cerr << "stepwalker-peer: " << error << std::endl;
        return 1;
    }
    for (const PeerCommand& command : options.commands) {
        PeerSession peer(link, random_id());
        if (!wait_for_walker(peer, options.timeout_seconds)) {
            std::cerr << "stepwalker-peer: no walker answered on " << options.walker_host << ":" << options.walker_port
                      << " within " << options.timeout_seconds << " s: is it running with --ir, and did you choose Connect?"
                      << std::endl;
            return 1;
        }
        CommandOutcome outcome = run_peer_command(peer, command, pack);
        report(options, outcome);
        if (!outcome.ok) return 1;
    }
    return 0;
}
