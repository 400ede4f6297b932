// The walker's own records: whether it is formatted for the ROM, its owner and identity, and
// its counters as saved in the EEPROM and as the save state holds them.
#pragma once

#include <array>
#include <optional>

#include "tools/inspect/image_view.h"
#include "tools/inspect/rom_signature.h"
#include "tools/inspect/walker_files.h"
#include "tools/inspect/walker_report.h"

SignatureCheck check_signature(const ImageView& image, const std::optional<std::array<u8, 8>>& rom_bytes);

// From the loaded copies of the owner and identity records (see record_checks.h).
Owner decode_owner(const std::vector<u8>& owner_record, std::size_t offset = 0);
Identity decode_identity(const std::vector<u8>& identity_record);

// The 24-byte status block (EEPROM copy or device RAM).
Counters decode_counters(const std::vector<u8>& status_block);

// The running device from the state, when the program would restore it with this ROM.
LiveState decode_live_state(const WalkerFiles& files, const RomSignature& rom);
