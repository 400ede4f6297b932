#include "peer/peer_session.h"

#include "firmware/infrared/packet_format.h"
#include "peer/page_compression.h"

namespace {

constexpr int LISTEN_SLICE_MS = 20;
constexpr std::size_t WRITE_CHUNK = 127;  // 0x0A and 0x06 spend one payload byte on the address

std::uint8_t high(std::uint16_t address) { return static_cast<std::uint8_t>(address >> 8); }
std::uint8_t low(std::uint16_t address) { return static_cast<std::uint8_t>(address & 0xFF); }

bool is_advertisement(const std::vector<std::uint8_t>& burst) {
    return burst.size() == 1 && burst[0] == ir::ADVERTISEMENT_ON_WIRE;
}

}  // namespace

std::vector<std::uint8_t> encode_packet(std::uint8_t cmd, std::uint8_t extra, const ConnectionId& id,
                                        const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> packet{cmd, extra, 0, 0, id[0], id[1], id[2], id[3]};
    std::size_t length = payload.size() < ir::PAYLOAD_CAPACITY ? payload.size() : ir::PAYLOAD_CAPACITY;
    packet.insert(packet.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(length));
    std::uint16_t sum = ir::checksum(packet.data(), packet.size());
    packet[ir::OFFSET_CHECKSUM] = static_cast<std::uint8_t>(sum & 0xFF);
    packet[ir::OFFSET_CHECKSUM + 1] = static_cast<std::uint8_t>(sum >> 8);
    for (std::uint8_t& byte : packet) byte ^= ir::WIRE_XOR;
    return packet;
}

std::optional<PeerPacket> decode_packet(const std::vector<std::uint8_t>& wire_bytes) {
    if (wire_bytes.size() < ir::HEADER_LENGTH || wire_bytes.size() > ir::PACKET_CAPACITY) return std::nullopt;
    std::vector<std::uint8_t> packet(wire_bytes);
    for (std::uint8_t& byte : packet) byte ^= ir::WIRE_XOR;
    std::uint16_t received = static_cast<std::uint16_t>(packet[ir::OFFSET_CHECKSUM] | (packet[ir::OFFSET_CHECKSUM + 1] << 8));
    if (ir::checksum(packet.data(), packet.size()) != received) return std::nullopt;
    PeerPacket result;
    result.cmd = packet[ir::OFFSET_CMD];
    result.extra = packet[ir::OFFSET_EXTRA];
    for (std::size_t i = 0; i < 4; ++i) result.conn_id[i] = packet[ir::OFFSET_CONN_ID + i];
    result.payload.assign(packet.begin() + ir::HEADER_LENGTH, packet.end());
    return result;
}

PeerSession::PeerSession(PeerTransport& transport, const ConnectionId& own_random)
    : transport_(transport), random_(own_random), id_(own_random) {}

bool PeerSession::connect(int timeout_ms) {
    connected_ = false;
    for (int budget = timeout_ms; budget > 0; budget -= LISTEN_SLICE_MS) {
        if (!is_advertisement(transport_.receive(LISTEN_SLICE_MS))) continue;
        transport_.send(encode_packet(ir::cmd::request, ir::EXTRA_USUAL, random_, {}));
        std::optional<PeerPacket> answer = next_packet(REPLY_TIMEOUT_MS);
        if (!answer || answer->cmd != ir::cmd::answer) continue;  // the walker advertises again
        for (std::size_t i = 0; i < 4; ++i) id_[i] = static_cast<std::uint8_t>(random_[i] ^ answer->conn_id[i]);
        connected_ = true;
        return true;
    }
    return false;
}

std::optional<PeerPacket> PeerSession::next_packet(int timeout_ms) {
    for (int budget = timeout_ms; budget > 0; budget -= LISTEN_SLICE_MS) {
        std::vector<std::uint8_t> burst = transport_.receive(LISTEN_SLICE_MS);
        if (burst.empty() || is_advertisement(burst)) continue;
        std::optional<PeerPacket> packet = decode_packet(burst);
        if (!packet) continue;
        if (connected_ && packet->conn_id != id_) continue;
        return packet;
    }
    return std::nullopt;
}

void PeerSession::send(std::uint8_t cmd, std::uint8_t extra, const std::vector<std::uint8_t>& payload) {
    transport_.send(encode_packet(cmd, extra, id_, payload));
}

std::optional<PeerPacket> PeerSession::call(std::uint8_t cmd, std::uint8_t extra, const std::vector<std::uint8_t>& payload,
                                            int timeout_ms) {
    send(cmd, extra, payload);
    return next_packet(timeout_ms);
}

bool PeerSession::call_expecting(std::uint8_t cmd, std::uint8_t extra, const std::vector<std::uint8_t>& payload,
                                 std::uint8_t expected, std::vector<std::uint8_t>* reply_payload) {
    std::optional<PeerPacket> reply = call(cmd, extra, payload);
    if (!reply || reply->cmd != expected) return false;
    if (reply_payload != nullptr) *reply_payload = std::move(reply->payload);
    return true;
}

bool PeerSession::write_page(std::uint16_t address, const std::uint8_t* page, bool compressed) {
    std::vector<std::uint8_t> payload(page, page + ir::PAGE_LENGTH);
    if (compressed) {
        std::vector<std::uint8_t> packed = compress_page(page, ir::PAGE_LENGTH);
        if (packed.size() < ir::PAGE_LENGTH) payload = std::move(packed);  // 128 bytes would read as raw
    }
    std::uint8_t cmd = static_cast<std::uint8_t>(ir::cmd::write_page | (address & 0x80));
    std::optional<PeerPacket> reply = call(cmd, high(address), payload);
    return reply && reply->cmd == ir::cmd::write_ack && reply->extra == high(address);
}

bool PeerSession::write_half_page(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > ir::PAYLOAD_CAPACITY) return false;
    std::uint8_t cmd = static_cast<std::uint8_t>(ir::cmd::write_bytes | (address & 0x80));
    std::optional<PeerPacket> reply = call(cmd, high(address), bytes);
    return reply && reply->cmd == ir::cmd::write_ack && reply->extra == high(address);
}

bool PeerSession::write_eeprom(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t done = 0; done < bytes.size(); done += WRITE_CHUNK) {
        std::size_t length = bytes.size() - done < WRITE_CHUNK ? bytes.size() - done : WRITE_CHUNK;
        std::uint16_t at = static_cast<std::uint16_t>(address + done);
        std::vector<std::uint8_t> payload{low(at)};
        payload.insert(payload.end(), bytes.begin() + static_cast<std::ptrdiff_t>(done),
                       bytes.begin() + static_cast<std::ptrdiff_t>(done + length));
        std::optional<PeerPacket> reply = call(ir::cmd::write_eeprom, high(at), payload);
        if (!reply || reply->cmd != ir::cmd::write_ack || reply->extra != high(at)) return false;
    }
    return true;
}

bool PeerSession::write_ram(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > WRITE_CHUNK) return false;
    std::vector<std::uint8_t> payload{low(address)};
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    std::optional<PeerPacket> reply = call(ir::cmd::write_ram, high(address), payload);
    return reply && reply->cmd == ir::cmd::write_ram && reply->extra == high(address);
}

std::optional<std::vector<std::uint8_t>> PeerSession::read_eeprom(std::uint16_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t done = 0; done < count; done += ir::PAYLOAD_CAPACITY) {
        std::size_t length = count - done < ir::PAYLOAD_CAPACITY ? count - done : ir::PAYLOAD_CAPACITY;
        std::uint16_t at = static_cast<std::uint16_t>(address + done);
        std::vector<std::uint8_t> part;
        if (!call_expecting(ir::cmd::read_eeprom, ir::EXTRA_USUAL, {high(at), low(at), static_cast<std::uint8_t>(length)},
                            ir::cmd::read_reply, &part) ||
            part.size() != length)
            return std::nullopt;
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> PeerSession::read_identity() {
    std::vector<std::uint8_t> record;
    if (!call_expecting(ir::cmd::read_identity, ir::EXTRA_USUAL, {}, ir::cmd::identity_reply, &record)) return std::nullopt;
    return record;
}

bool PeerSession::ping() { return call_expecting(ir::cmd::ping, ir::EXTRA_USUAL, {}, ir::cmd::ping_reply); }

std::optional<std::vector<std::uint8_t>> PeerSession::request_reset(bool full) {
    std::vector<std::uint8_t> owner;
    std::uint8_t cmd = full ? ir::cmd::full_reset : ir::cmd::partial_reset;
    if (!call_expecting(cmd, ir::EXTRA_USUAL, {}, ir::cmd::full_reset, &owner)) return std::nullopt;
    return owner;
}

bool PeerSession::send_peer_record(std::uint8_t cmd, const std::vector<std::uint8_t>& record) {
    std::uint8_t expected = cmd == ir::cmd::peer_record_with_identity ? ir::cmd::peer_record_with_identity_reply
                                                                      : static_cast<std::uint8_t>(cmd + 2);
    return call_expecting(cmd, ir::EXTRA_USUAL, record, expected);
}

bool PeerSession::start_walk() { return call_expecting(ir::cmd::start_walk, ir::EXTRA_USUAL, {}, ir::cmd::start_walk); }

bool PeerSession::start_walk_clearing_specials() {
    return call_expecting(ir::cmd::start_walk_clearing_specials, ir::EXTRA_USUAL, {}, ir::cmd::start_walk_clearing_specials);
}

bool PeerSession::end_walk() { return call_expecting(ir::cmd::end_walk, ir::EXTRA_USUAL, {}, ir::cmd::end_walk_reply); }

bool PeerSession::clear_walk() { return call_expecting(ir::cmd::clear_walk, ir::EXTRA_USUAL, {}, ir::cmd::clear_walk_reply); }

std::optional<PeerPacket> PeerSession::offer_event(std::uint8_t cmd, const std::vector<std::uint8_t>& record) {
    std::optional<PeerPacket> reply = call(cmd, ir::EXTRA_USUAL, record);
    if (!reply || (reply->cmd != cmd && reply->cmd != ir::cmd::refuse_b)) return std::nullopt;
    return reply;
}

bool PeerSession::give_gift_flag(std::uint8_t cmd) {
    return call_expecting(cmd, ir::EXTRA_USUAL, {}, static_cast<std::uint8_t>(cmd + 0x10));
}

bool PeerSession::give_special_gift(std::uint8_t cmd) {
    std::uint8_t n = static_cast<std::uint8_t>((cmd >> 1) & 3);
    return call_expecting(cmd, ir::EXTRA_USUAL, {}, static_cast<std::uint8_t>(ir::cmd::special_gift_first + 2 * n));
}

bool PeerSession::refuse(std::uint8_t cmd) { return call_expecting(cmd, ir::EXTRA_USUAL, {}, cmd); }

std::optional<std::vector<std::uint8_t>> PeerSession::factory_setup(const std::vector<std::uint8_t>& setup) {
    std::vector<std::uint8_t> owner;
    if (!call_expecting(ir::cmd::factory_setup, ir::EXTRA_USUAL, setup, ir::cmd::factory_setup, &owner)) return std::nullopt;
    return owner;
}

bool PeerSession::set_motion_limits(const std::vector<std::uint8_t>& limits) {
    return call_expecting(ir::cmd::motion_limits, 1, limits, ir::cmd::motion_limits);
}

void PeerSession::abort(std::uint8_t cmd) { send(cmd, ir::EXTRA_USUAL); }

void PeerSession::end() { send(ir::cmd::end, ir::EXTRA_USUAL); }
