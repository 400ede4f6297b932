/*
 * Speaks the peer's side of the infrared link. encode_packet and decode_packet turn commands into
 * bytes and back, and PeerSession sends a command and waits for its answer. connect has to succeed
 * first, as it works out the id that later packets carry and are checked against. Commands that
 * want an answer go through call, which sends and then awaits next_packet; call_expecting also
 * checks the command of the reply. Waits end at a deadline, and failure comes back as false or an
 * empty optional without the command being sent again.
 */
#include "peer/peer_session.h"

#include "firmware/infrared/packet_format.h"
#include "peer/page_compression.h"

namespace {

// The loops look at their deadline again after a wait of at most this length.
constexpr int LISTEN_SLICE_MS = 20;
constexpr std::size_t WRITE_CHUNK = 127;  // 0x0A and 0x06 spend one payload byte on the address

// Writes carry this half in the packet's extra byte: 0x8C40 gives 0x8C here and 0x40 from low().
std::uint8_t high(std::uint16_t address) { return static_cast<std::uint8_t>(address >> 8); }
std::uint8_t low(std::uint16_t address) { return static_cast<std::uint8_t>(address & 0xFF); }

// Compared as it arrives, with the XOR still on; a lone byte is too short to be a packet.
bool is_advertisement(const std::vector<std::uint8_t>& burst) {
    return burst.size() == 1 && burst[0] == ir::ADVERTISEMENT_ON_WIRE;
}

// The low address byte followed by `length` bytes from `at` (0x0A and 0x06 payloads).
std::vector<std::uint8_t> addressed_payload(std::uint8_t low_address, const std::vector<std::uint8_t>& bytes, std::size_t at,
                                            std::size_t length) {
    std::vector<std::uint8_t> payload;
    payload.reserve(1 + length);
    payload.push_back(low_address);
    for (std::size_t i = 0; i < length; ++i) payload.push_back(bytes[at + i]);
    return payload;
}

// One wait of at most LISTEN_SLICE_MS that doesn't run past the deadline.
int slice_until(std::uint64_t now, std::uint64_t deadline) {
    // Needs now < deadline, as the unsigned difference would wrap; the loops that call this test
    // it first. With 7 ms left it gives 7, with 500 it gives 20.
    std::uint64_t left = deadline - now;
    return left < LISTEN_SLICE_MS ? static_cast<int>(left) : LISTEN_SLICE_MS;
}

}  // namespace

// The order matters: the sum is taken while its own two bytes are zero, then stored low byte
// first, and the XOR comes last so that it covers the header, the sum and the payload. A payload
// beyond PAYLOAD_CAPACITY is cut to it, so longer data has to be split before it gets here.
std::vector<std::uint8_t> encode_packet(std::uint8_t cmd, std::uint8_t extra, const ConnectionId& id,
                                        const std::vector<std::uint8_t>& payload) {
    std::size_t length = payload.size() < ir::PAYLOAD_CAPACITY ? payload.size() : ir::PAYLOAD_CAPACITY;
    std::vector<std::uint8_t> packet;
    packet.reserve(ir::HEADER_LENGTH + length);
    for (std::uint8_t byte : {cmd, extra, std::uint8_t{0}, std::uint8_t{0}, id[0], id[1], id[2], id[3]}) packet.push_back(byte);
    packet.insert(packet.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(length));
    std::uint16_t sum = ir::checksum(packet.data(), packet.size());
    packet[ir::OFFSET_CHECKSUM] = static_cast<std::uint8_t>(sum & 0xFF);
    packet[ir::OFFSET_CHECKSUM + 1] = static_cast<std::uint8_t>(sum >> 8);
    for (std::uint8_t& byte : packet) byte ^= ir::WIRE_XOR;
    return packet;
}

std::optional<PeerPacket> decode_packet(const std::vector<std::uint8_t>& wire_bytes) {
    // Tested first, because the header fields below are read without further checks. A header with
    // no payload is accepted.
    if (wire_bytes.size() < ir::HEADER_LENGTH || wire_bytes.size() > ir::PACKET_CAPACITY) return std::nullopt;
    std::vector<std::uint8_t> packet(wire_bytes);
    for (std::uint8_t& byte : packet) byte ^= ir::WIRE_XOR;
    std::uint16_t received = static_cast<std::uint16_t>(packet[ir::OFFSET_CHECKSUM] | (packet[ir::OFFSET_CHECKSUM + 1] << 8));
    // The stored sum is still in place here, while encode_packet sums with zeros there, so
    // ir::checksum has to give the same result for both.
    if (ir::checksum(packet.data(), packet.size()) != received) return std::nullopt;
    PeerPacket result;
    result.cmd = packet[ir::OFFSET_CMD];
    result.extra = packet[ir::OFFSET_EXTRA];
    for (std::size_t i = 0; i < 4; ++i) result.conn_id[i] = packet[ir::OFFSET_CONN_ID + i];
    result.payload.assign(packet.begin() + ir::HEADER_LENGTH, packet.end());
    return result;
}

// Until the first connect succeeds, id_ is this side's own random number.
PeerSession::PeerSession(PeerTransport& transport, const ConnectionId& own_random)
    : transport_(transport), random_(own_random), id_(own_random) {}

// Listens for an advertisement, answers it with a request and waits for the walker's answer;
// silence or another command sends it back to listening. connected_ is cleared first because
// next_packet would otherwise drop the answer, which carries the walker's own number and not the
// shared id. The wait for the answer has its own limit, so the whole may end somewhat after
// timeout_ms.
PeerTask<bool> PeerSession::connect(int timeout_ms) {
    connected_ = false;
    const std::uint64_t deadline = transport_.clock_ms() + static_cast<std::uint64_t>(timeout_ms > 0 ? timeout_ms : 0);
    for (std::uint64_t now = transport_.clock_ms(); now < deadline; now = transport_.clock_ms()) {
        std::vector<std::uint8_t> burst = co_await next_burst(transport_, slice_until(now, deadline));
        if (!is_advertisement(burst)) continue;
        // Goes past send(), which would use id_: after an earlier session that still holds the old
        // shared id.
        transport_.send(encode_packet(ir::cmd::request, ir::EXTRA_USUAL, random_, {}));
        std::optional<PeerPacket> answer = co_await next_packet(REPLY_TIMEOUT_MS);
        if (!answer || answer->cmd != ir::cmd::answer) continue;  // the walker advertises again
        // XOR gives the same id whichever number comes first: 0x5A and 0x0F make 0x55 either way.
        for (std::size_t i = 0; i < 4; ++i) id_[i] = static_cast<std::uint8_t>(random_[i] ^ answer->conn_id[i]);
        connected_ = true;
        co_return true;
    }
    co_return false;
}

// Empty slices, advertisements, bursts that don't decode and, once connected, packets with another
// id are passed over without ending the wait or extending the deadline. A timeout of 0 or less
// gives nothing at once, without listening.
PeerTask<std::optional<PeerPacket>> PeerSession::next_packet(int timeout_ms) {
    const std::uint64_t deadline = transport_.clock_ms() + static_cast<std::uint64_t>(timeout_ms > 0 ? timeout_ms : 0);
    for (std::uint64_t now = transport_.clock_ms(); now < deadline; now = transport_.clock_ms()) {
        std::vector<std::uint8_t> burst = co_await next_burst(transport_, slice_until(now, deadline));
        if (burst.empty() || is_advertisement(burst)) continue;
        std::optional<PeerPacket> packet = decode_packet(burst);
        if (!packet) continue;
        if (connected_ && packet->conn_id != id_) continue;
        co_return packet;
    }
    co_return std::nullopt;
}

void PeerSession::send(std::uint8_t cmd, std::uint8_t extra, const std::vector<std::uint8_t>& payload) {
    transport_.send(encode_packet(cmd, extra, id_, payload));
}

// Hands back whatever valid packet comes first, so the caller must check its command. The payload
// is taken by value because a coroutine keeps its own copy of such a parameter, while a reference
// could outlive a temporary.
PeerTask<std::optional<PeerPacket>> PeerSession::call(std::uint8_t cmd, std::uint8_t extra, std::vector<std::uint8_t> payload,
                                                      int timeout_ms) {
    send(cmd, extra, payload);
    std::optional<PeerPacket> reply = co_await next_packet(timeout_ms);
    co_return reply;
}

// reply_payload is filled only on success and keeps its contents otherwise. It has to stay valid
// until the task has finished.
PeerTask<bool> PeerSession::call_expecting(std::uint8_t cmd, std::uint8_t extra, std::vector<std::uint8_t> payload,
                                           std::uint8_t expected, std::vector<std::uint8_t>* reply_payload) {
    std::optional<PeerPacket> reply = co_await call(cmd, extra, std::move(payload));
    if (!reply || reply->cmd != expected) co_return false;
    if (reply_payload != nullptr) *reply_payload = std::move(reply->payload);
    co_return true;
}

// The address travels in two pieces, its high byte as extra and bit 7 in the command: 0x8C80 gives
// extra 0x8C and write_page | 0x80. The lower seven bits aren't sent, so the address should be a
// multiple of 128. Success needs an acknowledgement that repeats the high byte.
PeerTask<bool> PeerSession::write_page(std::uint16_t address, const std::uint8_t* page, bool compressed) {
    std::vector<std::uint8_t> payload(page, page + ir::PAGE_LENGTH);
    if (compressed) {
        std::vector<std::uint8_t> packed = compress_page(page, ir::PAGE_LENGTH);
        if (packed.size() < ir::PAGE_LENGTH) payload = std::move(packed);  // 128 bytes would read as raw
    }
    std::uint8_t cmd = static_cast<std::uint8_t>(ir::cmd::write_page | (address & 0x80));
    std::optional<PeerPacket> reply = co_await call(cmd, high(address), std::move(payload));
    co_return reply && reply->cmd == ir::cmd::write_ack && reply->extra == high(address);
}

PeerTask<bool> PeerSession::write_half_page(std::uint16_t address, std::vector<std::uint8_t> bytes) {
    // encode_packet would cut the surplus, and the acknowledgement wouldn't show it.
    if (bytes.size() > ir::PAYLOAD_CAPACITY) co_return false;
    std::uint8_t cmd = static_cast<std::uint8_t>(ir::cmd::write_bytes | (address & 0x80));
    std::optional<PeerPacket> reply = co_await call(cmd, high(address), std::move(bytes));
    co_return reply && reply->cmd == ir::cmd::write_ack && reply->extra == high(address);
}

// Sends 300 bytes as 127, 127 and 46, each after the one before is acknowledged. A failure stops
// there and leaves the earlier chunks written; with no bytes it succeeds without sending.
PeerTask<bool> PeerSession::write_eeprom(std::uint16_t address, std::vector<std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size(); done += WRITE_CHUNK) {
        std::size_t length = bytes.size() - done < WRITE_CHUNK ? bytes.size() - done : WRITE_CHUNK;
        // Worked out for each chunk, so the extra byte follows when the data crosses a 256-byte
        // boundary: from 0x00F0 the second chunk starts at 0x016F.
        std::uint16_t at = static_cast<std::uint16_t>(address + done);
        std::vector<std::uint8_t> payload = addressed_payload(low(at), bytes, done, length);
        std::optional<PeerPacket> reply = co_await call(ir::cmd::write_eeprom, high(at), std::move(payload));
        if (!reply || reply->cmd != ir::cmd::write_ack || reply->extra != high(at)) co_return false;
    }
    co_return true;
}

// Takes a single packet's worth and doesn't split. The reply expected is the command itself with
// the same high byte, not write_ack as for the EEPROM.
PeerTask<bool> PeerSession::write_ram(std::uint16_t address, std::vector<std::uint8_t> bytes) {
    if (bytes.size() > WRITE_CHUNK) co_return false;
    std::vector<std::uint8_t> payload = addressed_payload(low(address), bytes, 0, bytes.size());
    std::optional<PeerPacket> reply = co_await call(ir::cmd::write_ram, high(address), std::move(payload));
    co_return reply && reply->cmd == ir::cmd::write_ram && reply->extra == high(address);
}

// All or nothing: a missing reply, or one of another length than asked for, discards the parts
// already read. A count of 0 gives an empty vector, which is not the same as no value.
PeerTask<std::optional<std::vector<std::uint8_t>>> PeerSession::read_eeprom(std::uint16_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t done = 0; done < count; done += ir::PAYLOAD_CAPACITY) {
        std::size_t length = count - done < ir::PAYLOAD_CAPACITY ? count - done : ir::PAYLOAD_CAPACITY;
        std::uint16_t at = static_cast<std::uint16_t>(address + done);
        std::vector<std::uint8_t> part;
        // Reads carry both address bytes in the payload, so extra is free for its usual value.
        std::vector<std::uint8_t> request{high(at), low(at), static_cast<std::uint8_t>(length)};
        bool answered = co_await call_expecting(ir::cmd::read_eeprom, ir::EXTRA_USUAL, std::move(request), ir::cmd::read_reply, &part);
        if (!answered || part.size() != length) co_return std::nullopt;
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    co_return bytes;
}

// The record is passed on at the length it came in; the caller checks it.
PeerTask<std::optional<std::vector<std::uint8_t>>> PeerSession::read_identity() {
    std::vector<std::uint8_t> record;
    std::vector<std::uint8_t> none;
    if (!co_await call_expecting(ir::cmd::read_identity, ir::EXTRA_USUAL, std::move(none), ir::cmd::identity_reply, &record))
        co_return std::nullopt;
    co_return record;
}

// Not a coroutine itself: it hands on the task of call_expecting, as do the other commands here
// that return without co_await.
PeerTask<bool> PeerSession::ping() { return call_expecting(ir::cmd::ping, ir::EXTRA_USUAL, {}, ir::cmd::ping_reply); }

PeerTask<std::optional<std::vector<std::uint8_t>>> PeerSession::request_reset(bool full) {
    std::vector<std::uint8_t> owner;
    std::uint8_t cmd = full ? ir::cmd::full_reset : ir::cmd::partial_reset;
    std::vector<std::uint8_t> none;
    // Both kinds of reset are answered with full_reset, so the reply doesn't tell which one was
    // done.
    if (!co_await call_expecting(cmd, ir::EXTRA_USUAL, std::move(none), ir::cmd::full_reset, &owner)) co_return std::nullopt;
    co_return owner;
}

PeerTask<bool> PeerSession::send_peer_record(std::uint8_t cmd, std::vector<std::uint8_t> record) {
    // The reply's code is two above the command's, except for this one command, which has a reply
    // code of its own.
    std::uint8_t expected = cmd == ir::cmd::peer_record_with_identity ? ir::cmd::peer_record_with_identity_reply
                                                                      : static_cast<std::uint8_t>(cmd + 2);
    return call_expecting(cmd, ir::EXTRA_USUAL, std::move(record), expected);
}

// Starting a walk is confirmed by the same command coming back, whereas ending and clearing one
// have separate reply codes.
PeerTask<bool> PeerSession::start_walk() { return call_expecting(ir::cmd::start_walk, ir::EXTRA_USUAL, {}, ir::cmd::start_walk); }

PeerTask<bool> PeerSession::start_walk_clearing_specials() {
    return call_expecting(ir::cmd::start_walk_clearing_specials, ir::EXTRA_USUAL, {}, ir::cmd::start_walk_clearing_specials);
}

PeerTask<bool> PeerSession::end_walk() { return call_expecting(ir::cmd::end_walk, ir::EXTRA_USUAL, {}, ir::cmd::end_walk_reply); }

PeerTask<bool> PeerSession::clear_walk() {
    return call_expecting(ir::cmd::clear_walk, ir::EXTRA_USUAL, {}, ir::cmd::clear_walk_reply);
}

// A refusal counts as an answer: the caller gets the packet and must compare its cmd with
// refuse_b. No value means silence or some other command.
PeerTask<std::optional<PeerPacket>> PeerSession::offer_event(std::uint8_t cmd, std::vector<std::uint8_t> record) {
    std::optional<PeerPacket> reply = co_await call(cmd, ir::EXTRA_USUAL, std::move(record));
    if (!reply || (reply->cmd != cmd && reply->cmd != ir::cmd::refuse_b)) co_return std::nullopt;
    co_return reply;
}

PeerTask<bool> PeerSession::give_gift_flag(std::uint8_t cmd) {
    return call_expecting(cmd, ir::EXTRA_USUAL, {}, static_cast<std::uint8_t>(cmd + 0x10));
}

PeerTask<bool> PeerSession::give_special_gift(std::uint8_t cmd) {
    // Bits 1 and 2 of the command give n from 0 to 3, and the replies lie two apart: a command
    // ending in binary 100 gives n = 2 and expects special_gift_first + 4.
    std::uint8_t n = static_cast<std::uint8_t>((cmd >> 1) & 3);
    return call_expecting(cmd, ir::EXTRA_USUAL, {}, static_cast<std::uint8_t>(ir::cmd::special_gift_first + 2 * n));
}

PeerTask<bool> PeerSession::refuse(std::uint8_t cmd) { return call_expecting(cmd, ir::EXTRA_USUAL, {}, cmd); }

PeerTask<std::optional<std::vector<std::uint8_t>>> PeerSession::factory_setup(std::vector<std::uint8_t> setup) {
    std::vector<std::uint8_t> owner;
    if (!co_await call_expecting(ir::cmd::factory_setup, ir::EXTRA_USUAL, std::move(setup), ir::cmd::factory_setup, &owner))
        co_return std::nullopt;
    co_return owner;
}

PeerTask<bool> PeerSession::set_motion_limits(std::vector<std::uint8_t> limits) {
    return call_expecting(ir::cmd::motion_limits, 1, std::move(limits), ir::cmd::motion_limits);
}

// Like end(), it waits for no answer and leaves connected_ and id_ as they are; the next connect
// clears connected_.
void PeerSession::abort(std::uint8_t cmd) { send(cmd, ir::EXTRA_USUAL); }

void PeerSession::end() { send(ir::cmd::end, ir::EXTRA_USUAL); }
