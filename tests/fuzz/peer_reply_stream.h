// A walker that answers the peer with whatever bytes it is given: the peer's side of one command
// run against it, for the fuzzer (fuzz_peer_replies) and for the tests that record a real
// walker's answers and play them back.
//
// Layout of the bytes: a command byte (its value modulo 10 picks the PeerCommandKind), a
// parameter byte (the command's number, pal, owner or limits), then the walker's bursts, each a
// control byte, a length byte and that many bytes. Control bits 0–5: the burst comes that many
// 20 ms after the one before it. Bit 7 seals it: its first two bytes are the command and extra
// byte, the rest the payload, sent as a proper packet of the connection (its id, a matching
// checksum, at most 128 payload bytes); bit 6 with bit 7 stamps a connection id one bit off
// the peer's. With bit 7 clear the bytes go to the peer as they stand. Once the bursts are used
// up the walker is silent, and each wait of the peer ends when its time is up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "device/machine.h"
#include "frontend/peer_actions.h"

constexpr u32 REPLY_GAP_UNIT_MS = 20;

// The command the two leading bytes pick (send-walk takes route and pal by number from
// `library`, one past the last included, so that the pack's refusal is reached too).
PeerCommand peer_command_from(u8 command_byte, u8 parameter, const ContentLibrary& library);

// The outcome of the command run against the bytes' walker, after connect().
PeerOutcome run_peer_on_replies(const u8* bytes, std::size_t count);

// What a walker sent, with the time on the peer's clock it arrived.
struct WalkerBurst {
    u64 at_ms;
    std::vector<u8> wire_bytes;
};

// The layout above for a command and a walker's bursts: every burst that is a whole packet
// with a sound checksum is sealed (so that the connection id it carries is the session's),
// the rest go as they stand.
std::vector<u8> peer_replies_input(u8 command_byte, u8 parameter, const std::vector<WalkerBurst>& bursts);

// The content pack of the build folder (loaded once).
const ContentPack& build_content_pack();
