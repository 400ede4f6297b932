// The other side of a walker's infrared protocol: listens for the walker's advertisement,
// asks for a connection with the peer's own random id, holds the shared connection id, and
// sends one command at a time, waiting for the walker's reply. Works over any PeerTransport
// (a byte pipe, UDP, or a front end's in-process link). Uses the walker's packet format and
// nothing else of it.
//
// Every call that waits for the walker is a PeerTask: inside another task, co_await it; over
// a transport that waits in place, get() runs it to its end. A task keeps its arguments, so
// they are taken by value (a page given by pointer must outlive the call's await).
//
//   UdpTransport link;  link.open(9001, "127.0.0.1", 9000, error);
//   PeerSession peer(link, {0x12, 0x34, 0x56, 0x78});
//   if (peer.connect(5000).get()) { auto steps = peer.read_eeprom(0xCE8A, 2).get(); peer.end(); }
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "peer/peer_task.h"
#include "peer/peer_transport.h"

using ConnectionId = std::array<std::uint8_t, 4>;

struct PeerPacket {
    std::uint8_t cmd = 0;
    std::uint8_t extra = 0;
    ConnectionId conn_id{};
    std::vector<std::uint8_t> payload;
};

// A packet as it goes on the wire: header, checksum, payload (at most 128 bytes), XORed.
std::vector<std::uint8_t> encode_packet(std::uint8_t cmd, std::uint8_t extra, const ConnectionId& id,
                                        const std::vector<std::uint8_t>& payload);
// The packet in a burst of wire bytes, when it is 8–136 bytes long and its checksum matches.
std::optional<PeerPacket> decode_packet(const std::vector<std::uint8_t>& wire_bytes);

class PeerSession {
public:
    static constexpr int REPLY_TIMEOUT_MS = 500;

    PeerSession(PeerTransport& transport, const ConnectionId& own_random);

    // Waits up to timeout_ms (on the transport's clock) for an advertisement, answers it with the request 0xFA and
    // takes the walker's answer 0xF8; true once both sides hold the shared id.
    PeerTask<bool> connect(int timeout_ms);
    bool connected() const { return connected_; }
    const ConnectionId& connection_id() const { return id_; }

    // Sends a command and returns the first reply that carries the shared id (nullopt on
    // silence). The named calls below check the reply code as well.
    PeerTask<std::optional<PeerPacket>> call(std::uint8_t cmd, std::uint8_t extra, std::vector<std::uint8_t> payload,
                                   int timeout_ms = REPLY_TIMEOUT_MS);
    // Sends a command that the walker does not answer.
    void send(std::uint8_t cmd, std::uint8_t extra, const std::vector<std::uint8_t>& payload = {});

    // ---- EEPROM and RAM ----
    // A whole 128-byte page at a multiple of 128 (0x00/0x80); compressed when that is shorter.
    PeerTask<bool> write_page(std::uint16_t address, const std::uint8_t* page, bool compressed);
    // Up to 128 bytes from the start of the half-page at `address` (0x02/0x82).
    PeerTask<bool> write_half_page(std::uint16_t address, std::vector<std::uint8_t> bytes);
    // Any bytes at any address, 127 per packet (0x0A).
    PeerTask<bool> write_eeprom(std::uint16_t address, std::vector<std::uint8_t> bytes);
    // Device RAM bytes at `address`, up to 127 (0x06).
    PeerTask<bool> write_ram(std::uint16_t address, std::vector<std::uint8_t> bytes);
    // Up to 128 bytes (0x0C → 0x0E); longer reads are split.
    PeerTask<std::optional<std::vector<std::uint8_t>>> read_eeprom(std::uint16_t address, std::size_t count);
    // The walker's 104-byte identity record with its lifetime steps in bytes 100–103 (0x20 → 0x22).
    PeerTask<std::optional<std::vector<std::uint8_t>>> read_identity();
    PeerTask<bool> ping();  // 0x24 → 0x26

    // ---- walks and resets (the action runs when the connection ends) ----
    // 0x2A (full) or 0x2C (partial) → 0x2A with the 40-byte owner record.
    PeerTask<std::optional<std::vector<std::uint8_t>>> request_reset(bool full);
    // A 104-byte record of the peer (0x32, 0x40, 0x52 → cmd + 2; 0x60 → 0x62).
    PeerTask<bool> send_peer_record(std::uint8_t cmd, std::vector<std::uint8_t> record);
    PeerTask<bool> start_walk();                // 0x38 → 0x38
    PeerTask<bool> start_walk_clearing_specials();  // 0x5A → 0x5A, the walker ends the connection
    PeerTask<bool> end_walk();                  // 0x4E → 0x50, the walker ends the connection
    PeerTask<bool> clear_walk();                // 0x66 → 0x68

    // ---- gifts and specials (each ends the connection) ----
    // 0xA0–0xAE with the peer record: the walker's reply (the same code, or 0x9E when the
    // event was received before) with its 16 flag bytes and the event number.
    PeerTask<std::optional<PeerPacket>> offer_event(std::uint8_t cmd, std::vector<std::uint8_t> record);
    PeerTask<bool> give_gift_flag(std::uint8_t cmd);     // 0xB8–0xBE → cmd + 0x10
    PeerTask<bool> give_special_gift(std::uint8_t cmd);  // 0xC0–0xC6, 0xD0–0xD6 → 0xC0 + 2n
    PeerTask<bool> refuse(std::uint8_t cmd);             // 0x9C, 0x9E → the same code

    // ---- factory ----
    // 0xF0 with owner record, display script, test limits and mode byte (113 bytes) → 0xF0 and 40 bytes.
    PeerTask<std::optional<std::vector<std::uint8_t>>> factory_setup(std::vector<std::uint8_t> setup);
    PeerTask<bool> set_motion_limits(std::vector<std::uint8_t> limits);  // 0xFE, extra 1, 8 bytes → 0xFE

    void abort(std::uint8_t cmd);  // 0x36, 0x44, 0x56, 0x64, 0xD8: no reply, the walker ends
    void end();                    // 0xF4: no reply, the walker ends

private:
    PeerTask<bool> call_expecting(std::uint8_t cmd, std::uint8_t extra, std::vector<std::uint8_t> payload,
                        std::uint8_t expected, std::vector<std::uint8_t>* reply_payload = nullptr);
    PeerTask<std::optional<PeerPacket>> next_packet(int timeout_ms);

    PeerTransport& transport_;
    ConnectionId random_;
    ConnectionId id_;
    bool connected_ = false;
};
