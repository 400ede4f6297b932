// What a peer writes to set a walker up, built on PeerSession: runs of EEPROM bytes (the
// content pack's list of writes), the walker's checksummed records, and the staging of a
// walk (the route and the visit record go to staging areas, which the walker copies into
// place when the walk starts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "peer/peer_session.h"

struct EepromRun {
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;
};

// The areas a walk brings, and where a peer stages them before 0x38.
constexpr std::uint16_t ROUTE_AREA = 0x8F00, ROUTE_AREA_END = 0xB800, ROUTE_STAGING = 0xD700;
constexpr std::uint16_t VISIT_AREA = 0xCC00, VISIT_AREA_END = 0xCE80, VISIT_STAGING = 0xD480;

// Reads a list of writes: one run per line, "ADDR BYTE BYTE …" in hexadecimal, at most 128
// bytes that stay inside one 128-byte block. On a bad line returns false with "line N: …".
bool parse_eeprom_writes(const std::string& text, std::vector<EepromRun>& runs, std::string& error);

// The runs (or the parts of runs) inside [first, end), and the others.
std::vector<EepromRun> runs_inside(const std::vector<EepromRun>& runs, std::uint32_t first, std::uint32_t end);
std::vector<EepromRun> runs_outside(const std::vector<EepromRun>& runs, std::uint32_t first, std::uint32_t end);

// Writes runs: a whole aligned 128-byte block as a page (compressed when that is shorter),
// anything else with 0x0A. Each run lands at its address + offset.
PeerTask<bool> write_runs(PeerSession& peer, std::vector<EepromRun> runs, std::uint16_t offset = 0);

// A record followed by its checksum (1 + the sum of its bytes) into both of its copies.
PeerTask<bool> write_redundant_record(PeerSession& peer, std::uint16_t primary, std::uint16_t secondary,
                                      std::vector<std::uint8_t> record);

// The route and visit-record runs of a pack, written to their staging areas.
PeerTask<bool> stage_walk(PeerSession& peer, std::vector<EepromRun> pack);
