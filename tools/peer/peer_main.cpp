// stepwalker-peer: a peer for a walker run with --ir, one connection per command.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>

#include "host/pack_folder.h"
#include "peer/udp_transport.h"
#include "tools/peer/peer_commands.h"
#include "tools/peer/peer_options.h"

namespace {

// Short slices let the countdown refresh about once a second although connect is waited for.
constexpr std::uint64_t CONNECT_SLICE_MS = 1000;

// One draw per byte of the id; the cast keeps the low eight bits of each.
ConnectionId random_id() {
    std::random_device source;
    ConnectionId id;
    for (std::uint8_t& byte : id) byte = static_cast<std::uint8_t>(source());
    return id;
}

// Waits for the walker's advertisement and handshake for timeout_seconds of wall time from
// now, with a live count on a terminal.
bool wait_for_walker(PeerSession& peer, UdpTransport& link, int timeout_seconds) {
    std::cerr << "Waiting for the walker: choose Connect on it" << std::endl;
    const bool live = isatty(STDERR_FILENO) != 0;
    const std::uint64_t deadline = link.clock_ms() + static_cast<std::uint64_t>(timeout_seconds) * 1000;
    for (std::uint64_t now = link.clock_ms(); now < deadline; now = link.clock_ms()) {
        // Rounded up, so 1 ms left still shows as 1 s; the carriage return rewrites the same line.
        if (live) std::cerr << "\r  " << (deadline - now + 999) / 1000 << " s left " << std::flush;
        // The last slice is cut to what remains: with 400 ms left it asks for 400, not 1000.
        if (peer.connect(static_cast<int>(std::min(CONNECT_SLICE_MS, deadline - now))).get()) {
            if (live) std::cerr << "\r  connected     " << std::endl;
            return true;
        }
    }
    // Blanks the countdown so that the caller's error starts on an empty line.
    if (live) std::cerr << "\r              \r" << std::flush;
    return false;
}

// With --json, standard output gets one object for a failure too, and the error line is repeated
// on standard error. details is left out there, because the walker report is already inside the
// object.
void report(const PeerOptions& options, const CommandReport& outcome) {
    if (options.json) {
        std::cout << outcome.json.dump() << std::endl;
        if (!outcome.ok) std::cerr << "stepwalker-peer: " << outcome.line << std::endl;
        return;
    }
    if (!outcome.ok) {
        std::cerr << "stepwalker-peer: " << outcome.line << std::endl;
        if (!outcome.details.empty()) std::cout << outcome.details;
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
    // Handled before the pack is looked for, so the help works without one.
    if (options.help) {
        std::cout << peer_usage();
        return 0;
    }
    ContentPack pack;
    const std::string pack_folder = find_pack_folder();
    if (pack_folder.empty()) {
        std::cerr << "stepwalker-peer: the content pack is missing: it is neither beside " << program_folder()
                  << " nor in share/stepwalker" << std::endl;
        return 1;
    }
    if (!load_content_pack(pack_folder, pack, error)) {
        std::cerr << "stepwalker-peer: the content pack is damaged: " << error << std::endl;
        return 1;
    }
    // Every walk is resolved before the link opens, so a mistyped route in the third command stops
    // the run before the first has reached the walker.
    for (PeerRequest& request : options.commands) {
        if (!resolve_walk(pack.library, request, error)) {
            std::cerr << "stepwalker-peer: " << error << std::endl;
            return 1;
        }
    }
    if (options.list_routes) {
        if (options.json) std::cout << routes_json(pack.library).dump() << std::endl;
        else std::cout << routes_listing(pack.library);
    }
    // With routes alone the run ends here, without opening the link.
    if (options.commands.empty()) return 0;
    UdpTransport link;
    if (!link.open(options.listen_port, options.walker_host, options.walker_port, error)) {
        std::cerr << "stepwalker-peer: " << error << std::endl;
        return 1;
    }
    for (const PeerRequest& request : options.commands) {
        // A copy, because the clock is filled in after the wait: that can last up to 86400 s, and
        // an earlier reading would be stale by then.
        PeerCommand command = request.command;
        // One session with its own id per command, over the one link, so each command waits for
        // its own Connect.
        PeerSession peer(link, random_id());
        if (!wait_for_walker(peer, link, options.timeout_seconds)) {
            std::cerr << "stepwalker-peer: no walker answered on " << options.walker_host << ":" << options.walker_port
                      << " within " << options.timeout_seconds << " s: is it running with --ir, and did you choose Connect?"
                      << std::endl;
            return 1;
        }
        // The walker's clock follows this computer's with every clock set and every walk.
        if (command.kind == PeerCommandKind::sync_clock || command.kind == PeerCommandKind::send_walk)
            command.clock_seconds = walker_clock_now();
        CommandReport outcome = report_command(command, run_peer_command(peer, command, pack).get(), pack.library,
                                               pack_folder + "/pack/library.txt");
        report(options, outcome);
        if (!outcome.ok) return 1;
    }
    return 0;
}
