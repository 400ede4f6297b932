// Words and numbers shared by the text and JSON reports.
#pragma once

#include <string>
#include <vector>

#include "tools/inspect/walker_report.h"

std::string hex8(u8 value);    // "0x1F"
std::string hex16(u16 value);  // "0x011F"
std::string hex32(u32 value);  // "0x0000011F"
std::string hex_bytes(const u8* bytes, std::size_t count);  // "01 02 FF"
// An id with the pack's name before it when it has one: "Pipkin 0x0110", else "0x0110".
std::string named(const std::string& name, u16 id);
std::string joined(const std::vector<std::string>& parts, const std::string& separator);

const char* formatting_key(Formatting verdict);  // JSON: "ours", "blank", "foreign", "not_checked"
std::string formatting_words(const SignatureCheck& check);
const char* copy_used_key(CopyUsed used);  // "primary", "secondary", "neither"
const char* state_status_key(LiveState::Status status);  // "absent", "unreadable", "refused", "read"

// What the walker would do with the record on its next read, in words.
std::string record_outcome_words(const RecordCheck& record);

bool is_registered(const WalkerReport& report);     // the running walker's flag, else the identity's
bool companion_walks(const WalkerReport& report);

u8 sound_level(u8 settings_byte);    // bits 1–2
u8 contrast_step(u8 settings_byte);  // bits 3–6
