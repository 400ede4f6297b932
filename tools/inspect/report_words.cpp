/*
 * Turns report values into text: fixed-width hex, JSON keys, and sentences for verdicts and record
 * states. The functions work from their arguments alone and keep no state, so they can be called
 * in any order. Each enum switch has no default: its last enumerator breaks out to the return
 * below it, which also answers for a value outside the enum.
 */
#include "tools/inspect/report_words.h"

#include <cstdio>

#include "device/ram_map.h"

std::string hex8(u8 value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string hex16(u16 value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string hex32(u32 value) {
    char text[12];
    // Ten characters and the terminator take 11 of the 12 bytes; widening the format needs a
    // larger buffer.
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string hex_bytes(const u8* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        // The space goes before every pair but the first, so there is none at the end and a count
        // of 0 gives an empty string.
        if (i) text += ' ';
        text += pair;
    }
    return text;
}

std::string named(const std::string& name, u16 id) { return name.empty() ? hex16(id) : name + " " + hex16(id); }

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) text += separator;
        text += parts[i];
    }
    return text;
}

const char* formatting_key(Formatting verdict) {
    switch (verdict) {
    case Formatting::ours: return "ours";
    case Formatting::blank: return "blank";
    case Formatting::foreign: return "foreign";
    case Formatting::not_checked: break;
    }
    return "not_checked";
}

std::string formatting_words(const SignatureCheck& check) {
    switch (check.verdict) {
    case Formatting::ours: return "formatted for this ROM (" + check.rom_path + ")";
    case Formatting::blank: return "blank: every byte is 0xFF; the walker formats it when it starts";
    case Formatting::foreign:
        return "NOT formatted for this ROM (" + check.rom_path +
               "): starting it would format it anew (the program keeps a copy in FILE.bak first)";
    case Formatting::not_checked: break;
    }
    return "not checked: " + check.rom_path;
}

const char* copy_used_key(CopyUsed used) {
    switch (used) {
    case CopyUsed::primary: return "primary";
    case CopyUsed::secondary: return "secondary";
    case CopyUsed::neither: break;
    }
    return "neither";
}

const char* state_status_key(LiveState::Status status) {
    switch (status) {
    case LiveState::Status::read: return "read";
    case LiveState::Status::unreadable: return "unreadable";
    case LiveState::Status::refused: return "refused";
    case LiveState::Status::absent: break;
    }
    return "absent";
}

std::string record_outcome_words(const RecordCheck& record) {
    // Tested first because an erased record whose copies both fail their check would otherwise
    // reach the last line and be called damaged. RecordCheck::damaged_copies() makes the same
    // exception.
    if (record.never_written) return "never written (a fresh walker has none yet): the walker reads 0xFF bytes";
    if (record.primary_valid && record.secondary_valid) {
        return record.copies_differ ? "both copies valid but different: the primary is used" : "both copies valid";
    }
    // From here at most one copy is valid, so the order of these two tests doesn't matter.
    if (record.primary_valid) return "secondary DAMAGED: the primary is used and copied over it";
    if (record.secondary_valid) return "primary DAMAGED: the secondary is used and copied over it";
    return "both copies DAMAGED: the walker reads 0xFF bytes and writes them to both";
}

// A state that is absent, unreadable or refused leaves live.activity_flags at no use, so only
// Status::read selects it. companion_walks() picks its source by the same test; keep the two
// alike, or one report could mix the running walker's flag with the EEPROM's.
bool is_registered(const WalkerReport& report) {
    if (report.live.status == LiveState::Status::read) return (report.live.activity_flags & ACTIVITY_REGISTERED) != 0;
    return report.identity.registered();
}

bool companion_walks(const WalkerReport& report) {
    if (report.live.status == LiveState::Status::read)
        return (report.live.activity_flags & ACTIVITY_COMPANION_WALKS) != 0;
    return report.identity.companion_walks();
}

// Both fields share one byte: 0x2D (binary 0010 1101) gives sound 2 and contrast 5. The masks drop
// the neighbouring bits, so 0xAD, with bit 7 set, gives the same two values.
u8 sound_level(u8 settings_byte) { return static_cast<u8>((settings_byte >> 1) & 3); }
u8 contrast_step(u8 settings_byte) { return static_cast<u8>((settings_byte >> 3) & 0x0F); }
