/*
 * Runs one peer command against a walker scripted by raw bytes, with no real link and no real
 * waiting. The first two bytes choose the command; the rest feed a transport whose clock moves
 * only inside receive(), by the waits asked for and the gaps read. The transport is built before
 * the session that uses it, then given the session back so that sealed bursts can carry its
 * connection id. In the other direction, recorded bursts are packed into the same layout, and the
 * fuzz entry traps on an outcome that breaks its rules.
 */
#include "fuzz/peer_reply_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "firmware/infrared/packet_format.h"
#include "fuzz/fuzz_targets.h"
#include "host/pack_folder.h"
#include "peer/peer_session.h"
#include "peer/peer_transport.h"

namespace {

constexpr u8 GAP_MASK = 0x3F;
constexpr u8 WRONG_ID = 0x40;
constexpr u8 SEAL = 0x80;
constexpr int CONNECT_TIMEOUT_MS = 5000;
constexpr u32 SYNC_CLOCK_BASE = 800000000;  // a walker clock in 2025
const ConnectionId PEER_RANDOM{0x5A, 0x17, 0xC3, 0x08};

// The walker's side of the link, read from the bytes: a burst is handed out once the peer's
// clock has reached its time; a wait that no burst ends moves the clock on by the whole wait.
class ReplyStream : public WaitingTransport {
public:
    ReplyStream(const u8* bytes, std::size_t count) : bytes_(bytes), count_(count) {}
    void attach(const PeerSession& session) { session_ = &session; }

    void send(const std::vector<u8>&) override {}
    u64 clock_ms() override { return now_ms_; }

    // A burst not yet due stays where it is: with a gap of 10 units (200 ms), a first wait of 150
    // ms returns nothing and a second one returns the burst at 200 ms.
    std::vector<u8> receive(int timeout_ms) override {
        const u64 wait_ms = static_cast<u64>(std::max(timeout_ms, 0));
        if (at_ + 2 > count_ || arrival_ms() > now_ms_ + wait_ms) {
            now_ms_ += wait_ms;
            return {};
        }
        now_ms_ = std::max(now_ms_, arrival_ms());
        // The next gap counts from this delivery, so a burst collected late also delays the ones
        // after it.
        last_ms_ = now_ms_;
        const u8 control = bytes_[at_];
        const std::size_t length = std::min<std::size_t>(bytes_[at_ + 1], count_ - at_ - 2);
        std::vector<u8> burst(bytes_ + at_ + 2, bytes_ + at_ + 2 + length);
        at_ += 2 + length;
        return (control & SEAL) ? sealed(burst, control & WRONG_ID) : burst;
    }

private:
    u64 arrival_ms() const { return last_ms_ + REPLY_GAP_UNIT_MS * (bytes_[at_] & GAP_MASK); }

    std::vector<u8> sealed(const std::vector<u8>& burst, bool wrong_id) const {
        // Asked for at each sealing, so the packet carries the id the session holds now; attach()
        // must have run before.
        ConnectionId id = session_->connection_id();
        if (wrong_id) id[3] ^= 1;
        const u8 cmd = burst.empty() ? 0 : burst[0];
        const u8 extra = burst.size() < 2 ? 0 : burst[1];
        // A burst shorter than two bytes has zeros for its missing header bytes; the clamp keeps
        // the start within the vector.
        std::vector<u8> payload(burst.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(burst.size())), burst.end());
        return encode_packet(cmd, extra, id, payload);
    }

    const u8* bytes_;
    std::size_t count_;
    std::size_t at_ = 0;
    const PeerSession* session_ = nullptr;
    u64 now_ms_ = 0;
    u64 last_ms_ = 0;
};

bool printable_line(const std::string& line) {
    return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

const ContentPack& build_content_pack() {
    static const ContentPack pack = [] {
        ContentPack loaded;
        std::string error;
        if (!load_content_pack(STEPWALKER_BUILD_DIR, loaded, error)) {
            std::fprintf(stderr, "the content pack of %s: %s\n", STEPWALKER_BUILD_DIR, error.c_str());
            std::abort();
        }
        return loaded;
    }();
    return pack;
}

PeerCommand peer_command_from(u8 command_byte, u8 parameter, const ContentLibrary& library) {
    PeerCommand command;
    command.kind = static_cast<PeerCommandKind>(command_byte % 10);
    switch (command.kind) {
    case PeerCommandKind::register_walker: command.owner = (parameter & 1) ? "Wren" : ""; break;
    case PeerCommandKind::send_walk:
        // With 3 routes and 4 pals, parameter 0x92 gives route 1 + 2 % 4 = 3 and pal 1 + 9 % 5 =
        // 5, one past the last. The top bit serves twice: it is part of the pal's nibble and also
        // sets the clock.
        command.number = 1 + (parameter & 0x0F) % static_cast<int>(library.routes.size() + 1);
        command.pal = 1 + (parameter >> 4) % static_cast<int>(library.pals.size() + 1);
        command.clock_seconds = (parameter & 0x80) ? SYNC_CLOCK_BASE : 0;
        break;
    case PeerCommandKind::gift_item: command.number = parameter % 4; break;
    case PeerCommandKind::gift_special: command.number = parameter % 8; break;
    case PeerCommandKind::event: command.number = parameter % 128; break;
    case PeerCommandKind::sync_clock: command.clock_seconds = SYNC_CLOCK_BASE + 3607u * parameter; break;
    case PeerCommandKind::factory_test: command.number = parameter; break;
    case PeerCommandKind::motion_test: command.limits.assign(8, parameter); break;
    case PeerCommandKind::read:
    case PeerCommandKind::return_walk: break;
    }
    return command;
}

PeerOutcome run_peer_on_replies(const u8* bytes, std::size_t count) {
    if (count < 2) return {};
    const ContentPack& pack = build_content_pack();
    ReplyStream walker(bytes + 2, count - 2);
    PeerSession peer(walker, PEER_RANDOM);
    walker.attach(peer);
    PeerCommand command = peer_command_from(bytes[0], bytes[1], pack.library);
    return connect_and_run(peer, std::move(command), pack, CONNECT_TIMEOUT_MS).get();
}

std::vector<u8> peer_replies_input(u8 command_byte, u8 parameter, const std::vector<WalkerBurst>& bursts) {
    std::vector<u8> input{command_byte, parameter};
    u64 last_ms = 0;
    for (const WalkerBurst& burst : bursts) {
        // Rounds down and stays within 0 to 63: bursts at 50 and 110 ms get gaps of 2 and 3 units,
        // and one stamped earlier than its predecessor gets 0.
        const u64 gap = std::min<u64>((burst.at_ms - std::min(burst.at_ms, last_ms)) / REPLY_GAP_UNIT_MS, GAP_MASK);
        last_ms = burst.at_ms;
        std::optional<PeerPacket> packet = decode_packet(burst.wire_bytes);
        std::vector<u8> record;
        if (packet) {
            record = {packet->cmd, packet->extra};
            record.insert(record.end(), packet->payload.begin(), packet->payload.end());
        } else {
            record = burst.wire_bytes;
        }
        input.push_back(static_cast<u8>(gap | (packet ? SEAL : 0)));
        // The length and the copy below share the limit of 255; a longer record loses its tail,
        // which keeps the next control byte where the reader expects it.
        input.push_back(static_cast<u8>(std::min<std::size_t>(record.size(), 255)));
        input.insert(input.end(), record.begin(), record.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(record.size()), 255));
    }
    return input;
}

// Whatever the walker said, the command ends, and says in one printable line how it went.
void fuzz_peer_replies(const u8* bytes, std::size_t count) {
    if (count < 2) return;
    PeerOutcome outcome = run_peer_on_replies(bytes, count);
    if (!printable_line(outcome.line)) __builtin_trap();
    if (!outcome.walker_image.empty() && outcome.walker_image.size() != EEPROM_SIZE) __builtin_trap();
    // Only a return-walk that did not succeed may leave this open; the modulo must match the one
    // in peer_command_from.
    if (outcome.walk_may_have_ended && (outcome.ok || static_cast<PeerCommandKind>(bytes[0] % 10) != PeerCommandKind::return_walk))
        __builtin_trap();
}
